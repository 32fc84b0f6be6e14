#!/usr/bin/env bash
# Takes a screenshot of the roster window in a private X server with a window manager.
# Usage: scripts/screenshot-window.sh PROGRAM OUTPUT.png [XDG_DATA_HOME]
# SCREEN=WIDTHxHEIGHT sets the screen's size (800x560); SETTINGS=FILE starts the program with
# those settings (quillmere.conf), e.g. a remembered size or a maximised window.
set -euo pipefail
program=$(realpath "$1")
out=$(realpath -m "$2")
cd "$(dirname "$0")/.."
source scripts/prerequisites.sh
source scripts/private-x-server.sh
install_prerequisites screenshot

private_work screenshot
data=${3:-$work/data}
size=${SCREEN:-800x560}
fail() { echo "screenshot: $*" >&2; cat "$work"/*.log >&2; exit 1; }

start_private_x_server "$work" "$size" || fail "no X server"

if [ -n "${SETTINGS:-}" ]; then
  mkdir -p "$work/home/.config/quillmere"
  cp "$SETTINGS" "$work/home/.config/quillmere/quillmere.conf"
fi
HOME=$work/home XDG_DATA_HOME=$data "$program" >"$work/program.log" 2>&1 &
pids+=($!)
caption="Quillmere - www.quillmere.example"
wait_for 20 sh -c "xdotool getactivewindow getwindowname 2>/dev/null | grep -qx '$caption'" \
  || fail "no active window captioned '$caption'"

# The window is painted once two pictures in a row agree (raw pixels, as a PNG carries its time).
previous=
for _ in $(seq 100); do
  import -window root -depth 8 "rgb:$work/now.rgb"
  sum=$(md5sum <"$work/now.rgb")
  [ "$sum" = "$previous" ] && break
  previous=$sum
done
[ "$sum" = "$previous" ] || fail "the screen did not settle"
convert -size $size -depth 8 "rgb:$work/now.rgb" "$out"
