# Shell twin of tests/e2e/harness.h for the scripts: a private Xvfb, the real
# program on it, input through xdotool, the close request through bb-xclose,
# screenshots through bb-xshot. Every process started here is ended by its pid.
#
#   . tests/e2e/harness.sh
#   bb_start_xvfb                 # BB_DISPLAY=:N, BB_XVFB_PID
#   bb_start_program [NAME=value ...]   # BB_PROGRAM_PID, stderr in BB_STDERR
#   bb_find_window                # BB_WINDOW (decimal id); 1 when not found in 10 s
#   bb_move DX DY; bb_click; bb_hold_key KEY [seconds]; bb_close_request
#   bb_shot FILE.png              # the client area as shown
#   bb_wait_program SECONDS       # BB_EXIT once it ended; 1 on timeout
#   bb_stop_all                   # program, then server (also safe to call twice)
#
# BB_BIN names the directory with button-bench, bb-xclose and bb-xshot
# (default: build/bin of this tree). BB_PROGRAM overrides the program run.

bb_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
: "${BB_BIN:=$bb_root/build/bin}"
: "${BB_PROGRAM:=$BB_BIN/button-bench}"
BB_XVFB_PID=
BB_PROGRAM_PID=
BB_DISPLAY=
BB_WINDOW=
BB_EXIT=
BB_STDERR=

# The server picks a free display number itself (-displayfd) and writes it
# once it accepts connections.
bb_start_xvfb() {
  local numberfile
  numberfile=$(mktemp /tmp/bb-xvfb-XXXXXX)
  Xvfb -displayfd 3 -screen 0 1280x800x24 -noreset -nolisten tcp 3>"$numberfile" \
    </dev/null >/dev/null 2>&1 &
  BB_XVFB_PID=$!
  local i
  for ((i = 0; i < 300; i++)); do
    if [[ $(wc -l <"$numberfile") -ge 1 ]]; then
      BB_DISPLAY=":$(head -n 1 "$numberfile")"
      rm -f "$numberfile"
      return 0
    fi
    if ! kill -0 "$BB_XVFB_PID" 2>/dev/null; then break; fi
    sleep 0.05
  done
  rm -f "$numberfile"
  bb_stop_xvfb
  echo "harness: Xvfb did not start" >&2
  return 1
}

bb_stop_xvfb() {
  bb_stop_pid "$BB_XVFB_PID"
  BB_XVFB_PID=
}

# Ends one process by its pid: TERM, up to 2 s grace, then KILL.
bb_stop_pid() {
  local pid=$1 i
  [[ -n $pid ]] || return 0
  kill -0 "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null; return 0; }
  kill -TERM "$pid" 2>/dev/null
  for ((i = 0; i < 40; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -0 "$pid" 2>/dev/null && kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  return 0
}

bb_start_program() {
  BB_STDERR=$(mktemp /tmp/bb-stderr-XXXXXX)
  env -u WAYLAND_DISPLAY DISPLAY="$BB_DISPLAY" SDL_VIDEODRIVER=x11 "$@" "$BB_PROGRAM" \
    </dev/null >/dev/null 2>"$BB_STDERR" &
  BB_PROGRAM_PID=$!
}

bb_find_window() {
  local i id
  for ((i = 0; i < 200; i++)); do
    id=$(DISPLAY=$BB_DISPLAY xdotool search --name '^inlcude test$' 2>/dev/null | head -n 1)
    if [[ -n $id ]]; then
      BB_WINDOW=$id
      return 0
    fi
    sleep 0.05
  done
  return 1
}

bb_move() { DISPLAY=$BB_DISPLAY xdotool mousemove_relative -- "$1" "$2"; }
bb_click() { DISPLAY=$BB_DISPLAY xdotool click 1; }

# Held across several frames: a tap shorter than a frame is never seen.
bb_hold_key() {
  DISPLAY=$BB_DISPLAY xdotool keydown "$1"
  sleep "${2:-0.1}"
  DISPLAY=$BB_DISPLAY xdotool keyup "$1"
}

bb_close_request() { DISPLAY=$BB_DISPLAY "$BB_BIN/bb-xclose" "$BB_WINDOW"; }
bb_shot() { DISPLAY=$BB_DISPLAY "$BB_BIN/bb-xshot" "$BB_WINDOW" "$1"; }

bb_wait_program() {
  local limit=$1 i
  for ((i = 0; i < limit * 20; i++)); do
    if ! kill -0 "$BB_PROGRAM_PID" 2>/dev/null; then
      wait "$BB_PROGRAM_PID"
      BB_EXIT=$?
      BB_PROGRAM_PID=
      return 0
    fi
    sleep 0.05
  done
  return 1
}

bb_stop_all() {
  bb_stop_pid "$BB_PROGRAM_PID"
  BB_PROGRAM_PID=
  bb_stop_xvfb
  [[ -n $BB_STDERR ]] && rm -f "$BB_STDERR"
  BB_STDERR=
  return 0
}
