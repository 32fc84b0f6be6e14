#!/usr/bin/env bash
# Runs the built program in a real X server with a window manager and drives it
# with the keyboard, as a user would: Simulate with its Undo and Redo, Delete All, a second
# copy, and OK.
# Usage: desktop_session_test.sh PATH-TO-QUILLMERE
set -uo pipefail

program=$(realpath "$1")
caption="Quillmere - www.quillmere.example"
record=176
work=$(mktemp -d /tmp/quillmere-e2e-XXXXXX)
pids=()
failures=0

cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# Waits up to $1 seconds for the command in the remaining arguments to succeed.
wait_for() {
  local seconds=$1; shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    [ $SECONDS -ge $deadline ] && return 1
    sleep 0.1
  done
}

size_of() { stat -c %s "$roster" 2>/dev/null || echo -1; }
size_is() { [ "$(size_of)" = "$1" ]; }
gone() { ! kill -0 "$1" 2>/dev/null; }
window_named() { xdotool search --name "^$1\$" >/dev/null 2>&1; }

# The test runs a private X server and window manager: without a window manager no window gets the
# focus, and no key reaches the program.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
wait_for 20 test -s "$work/display" || { echo "FAIL: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(cat "$work/display")"
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 0.5

# The program gets a home and data folder of its own, and a URL opener that only records what it was asked.
export HOME="$work/home" XDG_DATA_HOME="$work/data"
mkdir -p "$XDG_DATA_HOME/quillmere" "$work/bin"
roster="$XDG_DATA_HOME/quillmere/students.bin"
cat >"$work/bin/xdg-open" <<OPENER
#!/bin/sh
printf '%s\n' "\$1" >> "$work/opened"
OPENER
chmod +x "$work/bin/xdg-open"
export PATH="$work/bin:$PATH"
unset QT_QPA_PLATFORM

start() {
  "$program" >"$work/program-$1.log" 2>&1 &
  program_pid=$!
  pids+=($program_pid)
  wait_for 20 window_named "$caption" || { fail "$1: no window captioned '$caption'"; return 1; }
  # The window manager gives the new window the focus; wait until it has it.
  wait_for 10 sh -c "xdotool getactivewindow getwindowname 2>/dev/null | grep -qx '$caption'"
}

# --- Simulate runs, then Escape closes the window --------------------------------
head -c $((3 * record)) /dev/urandom >"$roster"
cp "$roster" "$work/before.bin"
if start simulate; then
  pass "the window opens with its caption"
  xdotool key alt+s
  if wait_for 20 size_is $((253 * record)); then
    pass "Alt+S appends 250 students"
  else
    fail "after Alt+S the roster has $(size_of) bytes, not $((253 * record))"
  fi
  cmp -s -n $((3 * record)) "$roster" "$work/before.bin" && pass "the earlier students are unchanged" \
    || fail "the first three records changed"
  cp "$roster" "$work/simulated.bin"
  xdotool key ctrl+z
  if wait_for 20 size_is $((3 * record)) && cmp -s "$roster" "$work/before.bin"; then
    pass "Ctrl+Z takes Simulate back, byte for byte"
  else
    fail "after Ctrl+Z the roster has $(size_of) bytes and is not the one before Simulate"
  fi
  xdotool key ctrl+shift+z
  if wait_for 20 size_is $((253 * record)) && cmp -s "$roster" "$work/simulated.bin"; then
    pass "Ctrl+Shift+Z does it again"
  else
    fail "after Ctrl+Shift+Z the roster has $(size_of) bytes and is not the simulated one"
  fi
  xdotool key Escape
  wait_for 10 gone "$program_pid" && pass "Escape closes the window" || fail "Escape did not close the window"
fi

# --- Delete All runs, and a second copy starts while the first runs ---------------
if start delete-all; then
  first=$program_pid
  xdotool key alt+t
  if wait_for 10 sh -c "test ! -e '$roster' && test -s '$XDG_DATA_HOME/Trash/files/students.bin'"; then
    pass "Alt+T moves the roster into the Trash and leaves its path free"
  else
    fail "after Alt+T the roster has $(size_of) bytes"
  fi

  "$program" >"$work/second.log" 2>&1 &
  second=$!
  pids+=($second)
  if wait_for 20 window_named quillmere; then
    pass "a second copy shows a message box"
    wait_for 5 sh -c "xdotool getactivewindow getwindowname 2>/dev/null | grep -qx quillmere"
    xdotool key Return
    wait_for 10 gone "$second" && pass "the second copy ends after its message" || fail "the second copy is still running"
  else
    fail "the second copy showed no message box"
  fi
  kill -0 "$first" 2>/dev/null && pass "the first copy keeps running" || fail "the first copy ended"
  test ! -e "$roster" || fail "the second copy changed the roster"

  # --- Enter is OK: the web page is requested, and the window closes ---------------
  wait_for 10 sh -c "xdotool getactivewindow getwindowname 2>/dev/null | grep -qx '$caption'" ||
    xdotool search --name "^$caption\$" windowactivate --sync 2>/dev/null
  xdotool key Return
  wait_for 10 gone "$first" && pass "Enter closes the window" || fail "Enter did not close the window"
  wait_for 10 test -s "$work/opened"
  if [ "$(cat "$work/opened" 2>/dev/null)" = "https://www.quillmere.example" ]; then
    pass "OK asks the desktop to open https://www.quillmere.example"
  else
    fail "the desktop was asked to open '$(cat "$work/opened" 2>/dev/null)'"
  fi
fi

# --- A second copy through a symlinked roster is refused, and the first one comes to the front
other="$work/other"
mkdir -p -m 700 "$other/quillmere"
ln -s "$roster" "$other/quillmere/students.bin"
visible() { xdotool search --onlyvisible --name "^$caption\$" >/dev/null 2>&1; }
if start linked; then
  first=$program_pid
  xdotool search --name "^$caption\$" windowminimize --sync 2>/dev/null
  wait_for 5 sh -c "! xdotool search --onlyvisible --name '^$caption\$' >/dev/null 2>&1" ||
    fail "the window could not be minimised"

  XDG_DATA_HOME="$other" "$program" >"$work/linked-second.log" 2>&1 &
  second=$!
  pids+=($second)
  wait_for 20 window_named quillmere && pass "a second copy through a symlinked roster is refused" ||
    fail "the second copy through a symlinked roster showed no message box"
  wait_for 10 visible && pass "the running window comes back to the front" ||
    fail "the running window stayed minimised"
  [ "$(xdotool search --name "^$caption\$" 2>/dev/null | wc -l)" = 1 ] && pass "one roster window" ||
    fail "$(xdotool search --name "^$caption\$" | wc -l) roster windows"
  wait_for 5 sh -c "xdotool getactivewindow getwindowname 2>/dev/null | grep -qx quillmere"
  xdotool key Return
  wait_for 10 gone "$second" || fail "the refused copy is still running"
  xdotool search --name "^$caption\$" windowactivate --sync 2>/dev/null
  xdotool key Escape
  wait_for 10 gone "$first" || fail "Escape did not close the first copy"
fi

if [ $failures -ne 0 ]; then
  for log in "$work"/*.log; do echo "--- $log"; cat "$log"; done
  exit 1
fi
