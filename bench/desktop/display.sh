# Sourced by the desktop's figure scripts: ending a child within a bound,
# and a virtual display of their own.

# SIGTERM, then SIGKILL after 3 s (an Xvfb has been seen to take its SIGTERM
# and go on waiting for clients).
stop_child() {
  kill "$1" 2>/dev/null || return 0
  for _ in $(seq 30); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

# Starts Xvfb on a free display number (it says which through $1/display),
# sets xvfb_pid and exports DISPLAY.
start_display() {
  Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$1/display" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$1/display" ] && break; sleep 0.05; done
  export DISPLAY=":$(head -n1 "$1/display")"
}
