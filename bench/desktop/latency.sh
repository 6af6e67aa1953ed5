#!/usr/bin/env bash
# The desktop as a player meets it, measured from outside the program, next
# to an idle DOS emulator (Debian's dosbox at its prompt, default settings)
# in the same run: start-up to the first drawn pixels, CPU share and
# resident size standing at level 1 (the emulator: at its prompt), the sound
# server's own CPU that each adds, key press to the first frame that shows
# it and to its tone, and the speaker's own delay. Keys go through the X
# server's XTEST extension, frames are seen by polling the window's pixels,
# and the sound plays to a null sink of a sound server of our own, recorded
# with parec on the monotonic clock: plain PulseAudio, and PipeWire with
# its session manager and its PulseAudio layer (which dosbox and parec
# use). velota chooses its output itself (its choice is printed); the same
# figures through SDL's output (VELOTA_SOUND=sdl, the way it played before
# it had its own) and with SDL's dummy driver (no sound server at all) are
# given beside. Then velota is played as a player plays, with the X
# server's auto-repeat on (every X server's default): keys held 2.5 s at a
# time, walking right, jumping, walking left, throwing; its CPU, each
# thread's, and the X server's CPU it adds, beside dosbox idle. Every figure is the median of three interleaved rounds with
# their spread; the end prints rows for the README's figures table.
#
# Usage: bench/desktop/latency.sh [seconds per CPU figure] [key presses]
# (build directory: $VELOTA_BUILD_DIR, default build/figures)
set -euo pipefail
cd "$(dirname "$0")/../.."
. bench/desktop/display.sh
seconds="${1:-10}"
presses="${2:-12}"
rounds="${VELOTA_ROUNDS:-3}"  # fewer only to try the script
root=$(pwd)
build="${VELOTA_BUILD_DIR:-build/figures}"
case "$build" in
  /*) ;;
  *) build="$root/$build" ;;
esac
scripts/deps.sh bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target velota velota-art velota-latency-probe velota-tone-latency >/dev/null
probe="$build/bench/desktop/velota-latency-probe"
tone="$build/bench/desktop/velota-tone-latency"
velota=("$build/bin/velota" --data "$build/data")

work=$(mktemp -d /tmp/velota-latency-XXXXXX)  # short: sockets live in it
xvfb_pid=""
server_pids=()
# Ends a child with a bounded wait: SIGTERM, then SIGKILL after 3 s (an Xvfb
# has been seen to take its SIGTERM and go on waiting for clients).
stop_server() {  # last started first
  local i
  for ((i = ${#server_pids[@]} - 1; i >= 0; --i)); do stop_child "${server_pids[i]}"; done
  server_pids=()
}
cleanup() {
  stop_server
  [ -z "$xvfb_pid" ] || stop_child "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT

start_display "$work"

# A sound server of our own with one null sink "bench": a real sound clock,
# and nothing heard. Each gets a fresh runtime directory, so no client
# reaches another server (nor the person's).
start_server() {  # start_server pulseaudio|pipewire
  local dir="$work/$1.$round"
  mkdir -p "$dir/run" "$dir/home" "$dir/config/pipewire/pipewire.conf.d"
  chmod 700 "$dir/run"
  export XDG_RUNTIME_DIR="$dir/run" XDG_CONFIG_HOME="$dir/config" XDG_STATE_HOME="$dir/state"
  export HOME="$dir/home"
  unset PULSE_SERVER PIPEWIRE_REMOTE DBUS_SESSION_BUS_ADDRESS
  if [ "$1" = pulseaudio ]; then
    export PULSE_SERVER="unix:$dir/run/native"
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
      -L "module-null-sink sink_name=bench rate=48000" \
      -L "module-native-protocol-unix socket=$dir/run/native auth-anonymous=1" \
      >"$dir/pulseaudio.log" 2>&1 &
    server_pids+=($!)
  else
    cat >"$dir/config/pipewire/pipewire.conf.d/bench-sink.conf" <<'CONF'
context.objects = [
  { factory = adapter
    args = { factory.name = support.null-audio-sink node.name = bench media.class = Audio/Sink
             audio.position = [ MONO ] audio.rate = 48000 monitor.channel-volumes = true } }
]
CONF
    # The session manager wants a session bus: one of our own.
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/run/bus"
    dbus-daemon --session --nofork --address="$DBUS_SESSION_BUS_ADDRESS" >"$dir/dbus.log" 2>&1 &
    server_pids+=($!)
    for _ in $(seq 100); do [ -S "$dir/run/bus" ] && break; sleep 0.05; done
    pipewire >"$dir/pipewire.log" 2>&1 &
    server_pids+=($!)
    for _ in $(seq 100); do [ -S "$dir/run/pipewire-0" ] && break; sleep 0.05; done
    wireplumber >"$dir/wireplumber.log" 2>&1 &
    server_pids+=($!)
    pipewire-pulse >"$dir/pipewire-pulse.log" 2>&1 &
    server_pids+=($!)
  fi
  for _ in $(seq 400); do
    pactl info 2>/dev/null | grep -q '^Default Sink: bench$' && break
    sleep 0.05
  done
  # Its logs go with the work directory: what they said is shown here.
  pactl info 2>/dev/null | grep -q '^Default Sink: bench$' ||
    { echo "the $1 sound server did not start in 20 s; its logs:" >&2; tail -n 20 "$dir"/*.log >&2; exit 1; }
  sleep 1  # settled
}
# The server's processes whose CPU counts: not the session bus.
counted_server_pids() {
  local pid
  for pid in "${server_pids[@]}"; do
    case "$(cat "/proc/$pid/comm")" in dbus-daemon) ;; *) printf ' --server %s' "$pid" ;; esac
  done
}
# CPU share of the server's processes over `seconds` with no client.
idle_server_cpu() {
  local pid total=0 before after
  sample() {
    local sum=0 t
    for pid in $(counted_server_pids | sed 's/--server//g'); do
      for t in /proc/"$pid"/task/*/schedstat; do sum=$((sum + $(cut -d' ' -f1 "$t"))); done
    done
    echo "$sum"
  }
  before=$(sample)
  local from
  from=$(date +%s%N)
  sleep "$seconds"
  after=$(sample)
  awk -v c=$((after - before)) -v w=$(($(date +%s%N) - from)) 'BEGIN { printf "%.3f", 100 * c / w }'
}

results="$work/results"
run() {  # run LABEL COMMAND...: one line of figures, or a note of what failed
  local label=$1
  shift
  if timeout -k 5 180 "$@" >"$work/line" 2>"$work/stderr" && [ -s "$work/line" ]; then
    local line
    line=$(cat "$work/line")
    # The program's own choice of output, as it says it.
    local chose
    chose=$(sed -n 's/^velota: sound through \([a-z]*\):.*/\1/p' "$work/stderr" | head -n1)
    [ -z "$chose" ] || line="$line chose_$chose 1"
    # The server's CPU this program added, and its own with that counted.
    if [ -n "${idle:-}" ] && [[ "$line" == *server_cpu_percent* ]]; then
      line=$(awk -v idle="$idle" '{
        for (i = 1; i < NF; i += 2) { if ($i == "server_cpu_percent") s = $(i + 1); if ($i == "cpu_percent") c = $(i + 1) }
        printf "%s server_added_percent %.3f cpu_with_server_percent %.3f\n", $0, s - idle, c + s - idle }' <<<"$line")
    fi
    echo "$label $line" >>"$results"
  else
    echo "$label: failed (see below)" >&2
  fi
  cat "$work/stderr" >>"$work/errors"
}
echo "(display $DISPLAY, PulseAudio and PipeWire each with a null sink, $rounds rounds of ${seconds} s)"
for round in $(seq "$rounds"); do
  for server in pulseaudio pipewire; do
    echo "round $round, $server" >&2
    start_server "$server"
    idle=$(idle_server_cpu)
    echo "server-$server idle_server_cpu_percent $idle" >>"$results"
    # shellcheck disable=SC2046
    VELOTA_SOUND=auto run "velota-$server" "$probe" --seconds "$seconds" --presses "$presses" \
      --play "$seconds" --xserver "$xvfb_pid" $(counted_server_pids) -- "${velota[@]}"
    # shellcheck disable=SC2046
    VELOTA_SOUND=sdl run "velota-sdl-$server" "$probe" --seconds "$seconds" \
      $(counted_server_pids) -- "${velota[@]}"
    # shellcheck disable=SC2046
    HOME="$work/dosbox-home" SDL_AUDIODRIVER=pulse run "dosbox-$server" "$probe" \
      --seconds "$seconds" --end term --xserver "$xvfb_pid" $(counted_server_pids) -- dosbox
    VELOTA_SOUND=auto run "speaker-$server" "$tone" --tones 20
    VELOTA_SOUND=sdl run "speaker-sdl-$server" "$tone" --tones 20
    idle=""
    stop_server
  done
  SDL_AUDIODRIVER=dummy run velota-dummy-sound "$probe" --seconds "$seconds" -- "${velota[@]}"
  HOME="$work/dosbox-home" SDL_AUDIODRIVER=dummy run dosbox-dummy-sound "$probe" \
    --seconds "$seconds" --end term -- dosbox
done

# Median and spread over the rounds of every figure (of a latency: of the
# rounds' medians), then the rows for the README.
awk "$rounds_awk"'
  function chosen(label,   k, out) {
    out = ""
    for (k = 1; k <= keys; ++k) if (index(order[k], label " chose_") == 1) {
      split(order[k], part, " "); sub(/^chose_/, "", part[2]); out = out (out ? "/" : "") part[2] " x" n[order[k]]
    }
    return out ? out : "?"
  }
  { for (i = 2; i + 1 <= NF; i += 2) {
      key = $1 " " $i
      if ($(i + 1) == "-") continue
      if (!(key in n)) order[++keys] = key
      v[key, ++n[key]] = $(i + 1)
  } }
  END {
    for (k = 1; k <= keys; ++k) {
      key = order[k]
      if (key ~ /_(min|max|count)$/ || key ~ / chose_/ || key ~ / buffer_samples$/) continue
      m = sorted(key)
      split(key, part, " ")
      printf "%-26s %-28s median %9.2f   spread %9.2f .. %-9.2f (%d rounds)\n", part[1], part[2], s[int((m + 1) / 2)], s[1], s[m], m
    }
    print ""
    print "velota chose: under PulseAudio " chosen("velota-pulseaudio") ", under PipeWire " chosen("velota-pipewire")
    print ""
    print "| What | velota | dosbox | ratio |"
    print "|---|---|---|---|"
    split("pulseaudio pipewire", servers, " ")
    names["pulseaudio"] = "PulseAudio"; names["pipewire"] = "PipeWire (its PulseAudio layer for dosbox)"
    for (j = 1; j <= 2; ++j) {
      sv = servers[j]; nm = names[sv]
      printf "| CPU standing at level 1, %s, velota through %s | %s | %s | %s |\n", nm, chosen("velota-" sv),
        cell("velota-" sv " cpu_percent", "%"), cell("dosbox-" sv " cpu_percent", "%"), ratio("velota-" sv " cpu_percent", "dosbox-" sv " cpu_percent")
      printf "| the sound server CPU each adds, %s | %s | %s | |\n", nm,
        cell("velota-" sv " server_added_percent", "%"), cell("dosbox-" sv " server_added_percent", "%")
      printf "| CPU with the server'"'"'s added CPU counted, %s | %s | %s | %s |\n", nm,
        cell("velota-" sv " cpu_with_server_percent", "%"), cell("dosbox-" sv " cpu_with_server_percent", "%"), ratio("velota-" sv " cpu_with_server_percent", "dosbox-" sv " cpu_with_server_percent")
      printf "| the same through SDL'"'"'s output (VELOTA_SOUND=sdl), %s | %s, with the server %s | | %s, %s |\n", nm,
        cell("velota-sdl-" sv " cpu_percent", "%"), cell("velota-sdl-" sv " cpu_with_server_percent", "%"),
        ratio("velota-sdl-" sv " cpu_percent", "dosbox-" sv " cpu_percent"), ratio("velota-sdl-" sv " cpu_with_server_percent", "dosbox-" sv " cpu_with_server_percent")
      printf "| tone scheduled to its sound at the sink, %s: own output / SDL'"'"'s | %s / %s | | |\n", nm,
        cell("speaker-" sv " tone_to_sound_ms_median", " ms"), cell("speaker-sdl-" sv " tone_to_sound_ms_median", " ms")
      printf "| key press to its tone, %s | %s | | |\n", nm, cell("velota-" sv " key_to_tone_ms_median", " ms")
      printf "| CPU playing, keys held with the X server'"'"'s auto-repeat (dosbox: idle), %s / with the X server'"'"'s added CPU | %s / %s | %s / %s | %s / %s |\n", nm,
        cell("velota-" sv " playing_cpu_percent", "%"), cell("velota-" sv " playing_with_x_percent", "%"),
        cell("dosbox-" sv " standing_cpu_percent", "%"), cell("dosbox-" sv " standing_with_x_percent", "%"),
        ratio("velota-" sv " playing_cpu_percent", "dosbox-" sv " standing_cpu_percent"),
        ratio("velota-" sv " playing_with_x_percent", "dosbox-" sv " standing_with_x_percent")
      printf "| playing, %s: the window thread / the game thread / the X server'"'"'s added CPU | %s / %s / %s | | |\n", nm,
        cell("velota-" sv " playing_thread_velota_percent", "%"), cell("velota-" sv " playing_thread_velota_game_percent", "%"),
        cell("velota-" sv " playing_x_added_percent", "%")
    }
    printf "| CPU standing, SDL'"'"'s dummy sound | %s | %s | %s |\n", cell("velota-dummy-sound cpu_percent", "%"),
      cell("dosbox-dummy-sound cpu_percent", "%"), ratio("velota-dummy-sound cpu_percent", "dosbox-dummy-sound cpu_percent")
    printf "| resident size | %s | %s | |\n", cell("velota-pulseaudio rss_kib", " KiB"), cell("dosbox-pulseaudio rss_kib", " KiB")
    printf "| start-up to the first drawn pixels | %s | %s | %s |\n", cell("velota-pulseaudio startup_ms", " ms"),
      cell("dosbox-pulseaudio startup_ms", " ms"), ratio("velota-pulseaudio startup_ms", "dosbox-pulseaudio startup_ms")
  }' "$results"
if [ -s "$work/errors" ]; then
  echo "--- standard error of the runs:" >&2
  grep -v -E 'ALSA|^(DOSBox|Copyright|---|CONFIG|MIXER|MIDI)' "$work/errors" | sort | uniq -c | head -20 >&2
fi
