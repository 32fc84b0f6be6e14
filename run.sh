#!/usr/bin/env bash
# Builds a release build of Quillmere and starts it. Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
  echo "Quillmere needs a graphical session: run it on the desktop (no DISPLAY or WAYLAND_DISPLAY here)." >&2
  exit 1
fi
source scripts/prerequisites.sh
install_prerequisites run

quietly cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DQUILLMERE_TESTS=OFF
cmake --build build-release -j"$(nproc)" --target quillmere
echo "Starting Quillmere..."
exec ./build-release/ui/quillmere "$@"
