#!/usr/bin/env bash
# Times the start of the roster window in a private X server with a window manager, as a user
# meets it: window_bench's Start (a fresh process on a roster just written, to the first paint
# of the filled list, beside a fresh process that read()s the file) on Qt's xcb platform.
# Usage: scripts/start-in-x-server.sh PATH-TO-WINDOW_BENCH [BENCHMARK ARGUMENTS...]
# Without arguments after the program: each profile at 1,000,000, the file just written.
set -euo pipefail
bench=$(realpath "$1")
shift
[ $# -gt 0 ] || set -- '--benchmark_filter=^Start/1000000/[0-2]/0/'
cd "$(dirname "$0")/.."
source scripts/prerequisites.sh
install_prerequisites screenshot

work=$(mktemp -d /tmp/quillmere-x-start-XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "start-in-x-server: $*" >&2; cat "$work"/*.log >&2; exit 1; }

# Waits up to $1 seconds for the command in the remaining arguments to succeed.
wait_for() {
  local deadline=$((SECONDS + $1)); shift
  until "$@"; do
    [ $SECONDS -ge $deadline ] && return 1
    sleep 0.05
  done
}

# The server picks a free display itself (-displayfd), so two runs never collide.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
wait_for 20 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(cat "$work/display")"

openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
# A window manager announces itself on the root window once it manages windows.
wait_for 20 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' \
  || fail "openbox did not start"

QT_QPA_PLATFORM=xcb "$bench" "$@"
