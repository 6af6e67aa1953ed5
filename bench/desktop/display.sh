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

# awk functions over figures of several rounds, the i-th value of a figure
# in v[key, i] and their number in n[key]: sorted (into s), med (the
# median), cell (the median with the spread) and ratio (of two medians).
# shellcheck disable=SC2034
rounds_awk='
  function sorted(key,   m, i, j, t) {
    m = n[key]
    for (i = 1; i <= m; ++i) s[i] = v[key, i]
    for (i = 1; i <= m; ++i) for (j = i + 1; j <= m; ++j) if (s[j] < s[i]) { t = s[i]; s[i] = s[j]; s[j] = t }
    return m
  }
  function med(key,   m) { m = sorted(key); return m ? s[int((m + 1) / 2)] : "" }
  function cell(key, unit,   m) {
    m = sorted(key)
    if (!m) return "-"
    return sprintf("%.2f%s (%.2f-%.2f)", s[int((m + 1) / 2)], unit, s[1], s[m])
  }
  function ratio(a, b) { return (med(a) != "" && med(b) > 0) ? sprintf("%.2f", med(a) / med(b)) : "-" }
'
