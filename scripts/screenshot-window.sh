#!/usr/bin/env bash
# Takes a screenshot of the roster window in a private X server with a window manager.
# Usage: scripts/screenshot-window.sh PROGRAM OUTPUT.png [XDG_DATA_HOME]
set -euo pipefail
program=$1 out=$2 data=${3:-$(mktemp -d)}
display=:$((90 + RANDOM % 9))
Xvfb "$display" -screen 0 800x560x24 -nolisten tcp &
xvfb=$!
trap 'kill "$wm" "$app" "$xvfb" 2>/dev/null || true' EXIT
sleep 1
DISPLAY=$display openbox &
wm=$!
sleep 1
DISPLAY=$display XDG_DATA_HOME=$data "$program" &
app=$!
sleep 2
DISPLAY=$display import -window root "$out"
