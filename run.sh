#!/usr/bin/env bash
# Builds a release build of Quillmere and starts it. Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/prerequisites.sh
install_prerequisites run

cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-release -j"$(nproc)" --target quillmere
echo "Starting Quillmere..."
exec ./build-release/ui/quillmere "$@"
