#!/usr/bin/env bash
# Start-up to the first drawn pixels, next to Debian's dosbox in the same run
# on a virtual display of our own: rounds interleaved, each program started
# afresh and seen from outside by bench/desktop/latency_probe.cpp, which
# learns from the X server (DAMAGE) when and where each window is drawn, so
# that looking costs the same for any size of window. Prints the median and
# spread of every program.
# With --trace, one start of the game is also told step by step: the stamps
# it writes under VELOTA_TRACE_START (milliseconds from the moment the
# script started it), then the same start under strace (processes started,
# files opened, threads made), which slows it.
#
# Usage: bench/desktop/startup.sh [--trace] [rounds]
# (build directory: $VELOTA_BUILD_DIR, default build/figures; another build
# of the game to set beside it, as `before`: $VELOTA_BEFORE, a directory
# holding bin/velota and data/; more arguments for the game, such as
# `--window 640x480`: $VELOTA_ARGS)
set -euo pipefail
cd "$(dirname "$0")/../.."
. bench/desktop/display.sh
trace=false
if [ "${1:-}" = --trace ]; then
  trace=true
  shift
fi
rounds="${1:-7}"
root=$(pwd)
build="${VELOTA_BUILD_DIR:-build/figures}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
scripts/deps.sh bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target velota velota-art velota-latency-probe >/dev/null
probe="$build/bench/desktop/velota-latency-probe"
read -ra extra <<<"${VELOTA_ARGS:-}"
velota=("$build/bin/velota" --data "$build/data" "${extra[@]}")

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [ -z "$xvfb_pid" ] || stop_child "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT

start_display "$work"
# Nothing to hear: start-up with SDL's dummy sound, for both; with
# SDL_AUDIODRIVER set empty, with the sound as SDL finds it here.
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER-dummy}" LANG="${LANG:-C.UTF-8}"
[ -n "$SDL_AUDIODRIVER" ] || unset SDL_AUDIODRIVER
mkdir -p "$work/home"
echo "(display $DISPLAY, $rounds rounds, LANG=$LANG, SDL_AUDIODRIVER=${SDL_AUDIODRIVER-as SDL finds it})"

results="$work/results"
run() {  # run LABEL COMMAND...
  local label=$1
  shift
  if timeout -k 5 60 "$probe" --seconds 0.1 --end term -- "$@" >"$work/line" 2>>"$work/errors"; then
    echo "$label $(awk '{ print $2 }' "$work/line")" >>"$results"
  else
    echo "$label: failed" >&2
  fi
}
for round in $(seq "$rounds"); do
  HOME="$work/home" run velota "${velota[@]}"
  if [ -n "${VELOTA_BEFORE:-}" ]; then
    HOME="$work/home" run before "$VELOTA_BEFORE/bin/velota" --data "$VELOTA_BEFORE/data" "${extra[@]}"
  fi
  HOME="$work/home" run dosbox dosbox
done
echo "start-up to the first drawn pixels, ms:"
awk '
  { if (!($1 in n)) order[++programs] = $1; v[$1, ++n[$1]] = $2 }
  END {
    for (p = 1; p <= programs; ++p) {
      name = order[p]; m = n[name]
      for (i = 1; i <= m; ++i) s[i] = v[name, i]
      for (i = 1; i <= m; ++i) for (j = i + 1; j <= m; ++j) if (s[j] < s[i]) { t = s[i]; s[i] = s[j]; s[j] = t }
      printf "  %-8s median %7.2f   spread %7.2f .. %-7.2f (%d runs)\n", name, s[int((m + 1) / 2)], s[1], s[m], m
    }
  }' "$results"

$trace || exit 0
# The stamps are on the monotonic clock: the moment of the start is taken on
# the same clock just before the exec, and the game's standard error (where
# the stamps go) is the file they are all gathered in.
echo "one start, step by step (ms after exec):"
HOME="$work/home" VELOTA_TRACE_START=1 timeout -k 5 60 "$probe" --seconds 0.1 --end term -- \
  python3 -c 'import os, sys, time
t = time.monotonic() * 1000
fd = os.open(sys.argv[1], os.O_WRONLY | os.O_CREAT | os.O_TRUNC)
os.write(fd, ("velota-start: %.3f 0 exec\n" % t).encode())
os.dup2(fd, 2)
os.execv(sys.argv[2], sys.argv[2:])' "$work/stamps" "${velota[@]}" >"$work/line"
echo "      wall       CPU  step"
awk '$1 == "velota-start:" { if (!base) base = $2; step = $4; for (i = 5; i <= NF; ++i) step = step " " $i
       printf "  %8.2f  %8.2f  %s\n", $2 - base, $3, step }' "$work/stamps"
echo "  (the probe saw the first pixels at $(awk '{ print $2 }' "$work/line") ms after its fork)"
echo "the same start under strace (slower; ms after exec):"
HOME="$work/home" timeout -s TERM -k 5 3 \
  strace -f -ttt -o "$work/strace" -e trace=execve,openat,clone,clone3,connect \
  -e signal=none "${velota[@]}" >/dev/null 2>&1 || true
awk '
  { if (!base) { base = $2 } }
  / (execve|clone3?|connect)\(/ || (/ openat\(/ && !/ENOENT/) {
    line = $0; sub(/^[0-9]+ +[0-9.]+ +/, "", line)
    printf "  %8.2f  %s\n", ($2 - base) * 1000, substr(line, 1, 110)
  }' "$work/strace"
