#!/usr/bin/env bash
# The README's packager build on a machine with the play packages alone:
# configured as documented, with GoogleTest and Google Benchmark hidden from
# CMake as if they were not installed, it builds no tests and says so in one
# line; asked for the tests, it stops and names what is missing.
# Usage: packager_configure_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
hidden=(-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)

if timeout 120 cmake -S "$source_dir" -B "$work/rel" -DCMAKE_BUILD_TYPE=Release "${hidden[@]}" \
  >"$work/configure.log" 2>&1; then
  said=$(grep -c 'no tests built' "$work/configure.log" || true)
  [ "$said" -eq 1 ] || fail "the configure said $said times that no tests are built"
  if grep -q 'test_\|bench_' <(cmake --build "$work/rel" --target help); then
    fail "test or benchmark targets in a build without GoogleTest"
  fi
else
  cat "$work/configure.log" >&2
  fail "the packager's configure failed without GoogleTest"
fi

if timeout 120 cmake -S "$source_dir" -B "$work/asked" -DVELOTA_TESTS=ON "${hidden[@]}" \
  >"$work/asked.log" 2>&1; then
  fail "-DVELOTA_TESTS=ON configured without GoogleTest"
elif ! grep -q 'GTest' "$work/asked.log"; then
  cat "$work/asked.log" >&2
  fail "-DVELOTA_TESTS=ON failed without naming GoogleTest"
fi

[ "$failures" -eq 0 ] && echo "the packager's configure needs no test packages"
exit $((failures > 0))
