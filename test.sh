#!/usr/bin/env bash
# Builds everything and runs every test headless. Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/prerequisites.sh
install_prerequisites test

jobs=$(nproc)
quietly cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMERE_TESTS=ON \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
cmake --build build -j"$jobs"

# The loader's fuzz target, with its seeds run as ordinary tests under ASan and UBSan.
CXX=clang++ quietly cmake -S . -B build-fuzz -DQUILLMERE_FUZZ=ON -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
cmake --build build-fuzz -j"$jobs"

status=0
ctest --test-dir build-fuzz --output-on-failure --no-tests=error || status=1
ctest --test-dir build --output-on-failure --no-tests=error -j"$jobs" || status=1
exit $status
