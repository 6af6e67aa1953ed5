#!/usr/bin/env bash
# The ways docs/hacking.md shows to run one part of the suite select tests of
# this build: each `ctest ... -R 'PATTERN'` at least one registered test, each
# test program's `--gtest_filter='PATTERN'` at least one of its tests.
# Usage: hacking_examples_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1 doc=$2/docs/hacking.md
failures=0 examples=0
while read -r pattern; do
  examples=$((examples + 1))
  count=$(ctest --test-dir "$build" -N -R "$pattern" | sed -n 's/^Total Tests: //p')
  [ "${count:-0}" -gt 0 ] || { echo "FAIL: ctest -R '$pattern' selects no test"; failures=$((failures + 1)); }
done < <(sed -n "s/.*ctest --test-dir build\/test -R '\([^']*\)'.*/\1/p" "$doc")
while read -r program pattern; do
  examples=$((examples + 1))
  if ! "$build/tests/$program" --gtest_list_tests --gtest_filter="$pattern" | grep -q '^  '; then
    echo "FAIL: $program --gtest_filter='$pattern' selects no test"
    failures=$((failures + 1))
  fi
done < <(sed -n "s/.*build\/test\/tests\/\([a-z_0-9]*\) --gtest_filter='\([^']*\)'.*/\1 \2/p" "$doc")
[ "$examples" -ge 2 ] || { echo "FAIL: only $examples examples found in $doc"; failures=$((failures + 1)); }
[ "$failures" -eq 0 ] && echo "ok: the $examples examples of docs/hacking.md select tests"
exit $((failures > 0))
