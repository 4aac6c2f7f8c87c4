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

# The test prefixes' wineservers and displays end with the run.
trap '"$REPO/tests/harness/wine-stop.sh" "$BUILD_ROOT/x86_64/wineprefix"
      "$REPO/tests/harness/wine-stop.sh" "$BUILD_ROOT/i686/wineprefix"' EXIT
status=0
ctest --test-dir "$BUILD_ROOT/x86_64" -j "$JOBS" --output-on-failure --timeout 600 || status=1
# Then the i686 build's own test programs, the single-threaded ones, under
# qemu-i386 in that build's 64-bit prefix.
echo "i686 tests under qemu-i386:"
ctest --test-dir "$BUILD_ROOT/i686" -j "$JOBS" --output-on-failure --timeout 600 || status=1
exit $status
