#!/usr/bin/env bash
# Without dpkg-shlibdeps the package build fails, naming it, and writes no
# package: CPack alone would write one with no Depends at all. The program
# is hidden in a mount namespace of this test's own (an empty file bound
# over it), so the machine keeps it; where no namespace may be made the test
# is skipped. Usage: package_needs_shlibdeps_test.sh BUILD_DIR
set -euo pipefail
build=$1
shlibdeps=$(command -v dpkg-shlibdeps) || { echo "skipped: no dpkg-shlibdeps here to hide"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
: >"$work/nothing"
unshare -m true 2>/dev/null || { echo "skipped: no mount namespace may be made here"; exit 77; }

status=0
unshare -m sh -c 'mount --bind "$1" "$2" && exec timeout 120 cpack -G DEB --config "$3" -B "$4"' \
  sh "$work/nothing" "$shlibdeps" "$build/CPackConfig.cmake" "$work/package" \
  >"$work/log" 2>&1 || status=$?
if [ "$status" -eq 0 ]; then
  echo "FAIL: the package was built without dpkg-shlibdeps"
  cat "$work/log"
  exit 1
fi
grep -q 'dpkg-shlibdeps is missing' "$work/log" || { echo "FAIL: no word of dpkg-shlibdeps:"; cat "$work/log"; exit 1; }
if compgen -G "$work/package/*.deb" >/dev/null; then
  echo "FAIL: a package was written: $(ls "$work/package")"
  exit 1
fi
echo "ok: without dpkg-shlibdeps the package build fails"
