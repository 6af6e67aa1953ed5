#!/usr/bin/env bash
# scripts/compare-sim.sh on one build of velota-sim: against itself every
# output matches; against the same build with one tone changed in every run
# it fails and names the tone logs, and nothing else.
# usage: compare_sim_test.sh VELOTA_SIM DATA_DIR
set -euo pipefail
sim=$(realpath "$1") data=$2
compare_sim=$(dirname "$0")/../../scripts/compare-sim.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$compare_sim" "$sim" "$sim" "$data" 2>"$work/same.err" ||
  { cat "$work/same.err"; echo "FAIL: a build differs from itself" >&2; exit 1; }

# The same build, with the first tone one hertz higher.
cat >"$work/changed-sim" <<WRAP
#!/bin/sh
"$sim" "\$@"; status=\$?
[ -s tones.jsonl ] && sed -i '0,/"freq":\([0-9]*\)/s//"freq":1\1/' tones.jsonl
exit \$status
WRAP
chmod +x "$work/changed-sim"
status=0
"$compare_sim" "$sim" "$work/changed-sim" "$data" 2>"$work/changed.err" || status=$?
differs=$(grep '^compare-sim: differs: ' "$work/changed.err" | sed 's/^compare-sim: differs: //' |
  tr '\n' ' ')
if [ "$status" -ne 1 ] ||
  [ "$differs" != "won/tones.jsonl lost/tones.jsonl trapped/tones.jsonl escape/tones.jsonl gave-up/tones.jsonl long/tones.jsonl " ]; then
  cat "$work/changed.err"
  echo "FAIL: exit $status, differs: $differs" >&2
  exit 1
fi
echo "PASS"
