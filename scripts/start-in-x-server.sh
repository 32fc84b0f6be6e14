#!/usr/bin/env bash
# This times the start of the roster window in a private X server with a window manager, as a
# user meets it: window_bench's Start (a fresh process on a roster just written, to the first
# paint of the filled list, beside a fresh process that read()s the file) on Qt's xcb platform.
# Usage: scripts/start-in-x-server.sh PATH-TO-WINDOW_BENCH [BENCHMARK ARGUMENTS...]
# Without arguments after the program, it times each profile at 1,000,000, the file just written.
set -euo pipefail
bench=$(realpath "$1")
shift
[ $# -gt 0 ] || set -- '--benchmark_filter=^Start/1000000/[0-2]/0/'
cd "$(dirname "$0")/.."
source scripts/prerequisites.sh
source scripts/private-x-server.sh
install_prerequisites screenshot

private_work x-start
fail() { echo "start-in-x-server: $*" >&2; cat "$work"/*.log >&2; exit 1; }

start_private_x_server "$work" 1280x800 || fail "no X server"

QT_QPA_PLATFORM=xcb "$bench" "$@"
