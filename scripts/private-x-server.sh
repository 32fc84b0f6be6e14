# This starts a private X server with a window manager for a script to run the program in.
# scripts/screenshot-window.sh and scripts/start-in-x-server.sh source it.
# start_private_x_server WORK WIDTHxHEIGHT starts Xvfb and openbox with their logs in WORK, and
# sets DISPLAY. It adds their process ids to the caller's `pids` array (see private_work).

# private_work NAME makes the caller's folder `work` (/tmp/quillmere-NAME-*) and its list `pids`:
# on exit each process in the list is ended and the folder removed.
private_work() {
  work=$(mktemp -d "/tmp/quillmere-$1-XXXXXX")
  pids=()
  trap end_private_work EXIT
}
end_private_work() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}

# Waits up to $1 seconds for the command in the remaining arguments to succeed.
wait_for() {
  local deadline=$((SECONDS + $1)); shift
  until "$@"; do
    [ $SECONDS -ge $deadline ] && return 1
    sleep 0.05
  done
}

start_private_x_server() {
  local work=$1 size=$2
  # The server picks a free display itself (-displayfd), so two runs never collide.
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  pids+=($!)
  wait_for 20 test -s "$work/display" || { echo "Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$(cat "$work/display")"

  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  pids+=($!)
  # A window manager announces itself on the root window once it manages windows.
  wait_for 20 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' \
    || { echo "openbox did not start" >&2; return 1; }
}
