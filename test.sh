#!/usr/bin/env bash
# Builds everything and runs every test headless. Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/prerequisites.sh
install_prerequisites test

jobs=$(nproc)
status=0

# Usage: configure FOLDER ARGS... Both builds use Ninja, which starts a program's files before
# the libraries it links are linked; a folder left by another generator is made anew.
configure() {
  local folder=$1
  shift
  if [ -f "$folder/CMakeCache.txt" ] && ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$folder/CMakeCache.txt"; then
    rm -rf "$folder"
  fi
  quietly cmake -S . -B "$folder" -G Ninja "$@"
}

# The sources keep the one style of .clang-format.
if ! git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror; then
  echo "test.sh: these files stray from .clang-format's style; clang-format -i FILE mends them" >&2
  status=1
fi

# The plain build holds the optimised program, its package and its tests, and the benchmarks
# (built, not run): each test of the code is built once, in the sanitizer build below. Line
# tables and function names are all a backtrace or a benchmark's profile needs (the package is
# stripped in any case).
configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
  -DQUILLMERE_TESTS=ON -DQUILLMERE_CODE_TESTS=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
cmake --build build -j"$jobs"

# The sanitizer build runs every test of the code under ASan and UBSan (ctest -L asan), the
# loader's fuzz target among them, and the store's tests under TSan (ctest -L tsan). It has no
# benchmarks; -O1 keeps the store's long tests quick, and line tables are all the sanitizers'
# reports need. The linker lld links its forty test programs in a fraction of the time.
CXX=clang++ configure build-sanitize -DQUILLMERE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-gline-tables-only -O1" -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
cmake --build build-sanitize -j"$jobs"

# The tests run one more at a time than there are cores, since a test often waits on a disk's
# sync, a server or a timer.
ctest --test-dir build --output-on-failure --no-tests=error -j"$((jobs + 1))" || status=1
ctest --test-dir build-sanitize --output-on-failure --no-tests=error -j"$((jobs + 1))" || status=1
exit $status
