#!/usr/bin/env bash
# ./run-tests installs everything first: the Debian packages, then the
# page's tests' node modules (npm), before any build; an install that fails
# ends the run at once, naming it. The script runs as it is, with every
# program it calls (deps.sh, npm, git, clang-format, cmake, ctest, node)
# a stand-in that records its call and fails when told to.
# Usage: run_tests_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$source_dir/run-tests" "$work/run-tests"
mkdir -p "$work/scripts" "$work/tests/install" "$work/tests/windows" "$work/bin"
stand_in() {
  printf '#!/bin/sh\necho "%s $*" >>"%s/ran"\n[ "${FAILING:-}" != "%s" ]\n' "$2" "$work" "$2" >"$1"
  chmod +x "$1"
}
stand_in "$work/scripts/deps.sh" deps
stand_in "$work/scripts/build-web.sh" build-web
stand_in "$work/tests/install/package_test.sh" package_test
stand_in "$work/tests/windows/windows_test.sh" windows_test
for program in npm git clang-format cmake ctest node; do stand_in "$work/bin/$program" "$program"; done

status=0
# What fails ("-": nothing) | the run's exit status is 0 | the first calls,
# in order | a word standard error holds ("-": none).
while IFS='|' read -r failing succeeds first said; do
  rm -f "$work/ran"
  code=0
  FAILING=$failing PATH="$work/bin:$PATH" timeout 60 "$work/run-tests" >"$work/out" 2>"$work/err" ||
    code=$?
  calls=$(cut -d' ' -f1 "$work/ran" | tr '\n' ' ')
  if { [ "$succeeds" = yes ] && [ "$code" -ne 0 ]; } || { [ "$succeeds" = no ] && [ "$code" -eq 0 ]; }; then
    echo "FAIL: with $failing failing, exit $code: $(cat "$work/err")"
    status=1
  fi
  case "$calls" in
    "$first"*) ;;
    *) echo "FAIL: with $failing failing, the calls were: $calls"; status=1 ;;
  esac
  if [ "$succeeds" = no ] && [ "$calls" != "$first" ]; then
    echo "FAIL: with $failing failing, the run went on: $calls"
    status=1
  fi
  if [ "$said" != - ] && ! grep -q "run-tests: .*$said.*failed" "$work/err"; then
    echo "FAIL: with $failing failing, the step is not named: $(cat "$work/err")"
    status=1
  fi
  [ "$(grep -c '^npm ' "$work/ran")" -le 1 ] || { echo "FAIL: npm called more than once"; status=1; }
done <<'CASES'
-|yes|deps npm git |-
npm|no|deps npm |npm ci
deps|no|deps |deps.sh
CASES
[ "$status" -eq 0 ] && echo "ok: ./run-tests installs first and stops at an install that fails"
exit "$status"
