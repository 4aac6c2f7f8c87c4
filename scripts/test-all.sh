#!/bin/bash
# Set-up, both builds and every test: the one command of the README.
set -euo pipefail
REPO=$(cd "$(dirname "$0")/.." && pwd)
BUILD_ROOT=${BUILD_ROOT:-$REPO/build}
JOBS=${JOBS:-$(nproc)}

"$REPO/scripts/bootstrap.sh" "$BUILD_ROOT"

configure() { # arch [extra cmake args]
  local arch=$1; shift
  cmake -S "$REPO" -B "$BUILD_ROOT/$arch" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$REPO/cmake/toolchain-$arch.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DKESTREL_DEPS_FILE="$BUILD_ROOT/deps.cmake" "$@"
}

configure i686
cmake --build "$BUILD_ROOT/i686" -j "$JOBS"
configure x86_64 -DKESTREL_I686_BUILD_DIR="$BUILD_ROOT/i686"
cmake --build "$BUILD_ROOT/x86_64" -j "$JOBS"

# The test prefix's wineserver and display end with the run.
trap '"$REPO/tests/harness/wine-stop.sh" "$BUILD_ROOT/x86_64/wineprefix"' EXIT
ctest --test-dir "$BUILD_ROOT/x86_64" -j "$JOBS" --output-on-failure --timeout 600
