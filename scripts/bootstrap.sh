#!/bin/bash
# Everything the build needs on a Debian 12 machine (as root): the packages,
# then the cross-built dependencies (cached; a second run takes seconds).
#   bootstrap.sh [BUILD_ROOT]     writes BUILD_ROOT/deps.cmake (default ./build)
set -euo pipefail
REPO=$(cd "$(dirname "$0")/.." && pwd)
BUILD_ROOT=${1:-$REPO/build}
"$REPO/scripts/install-packages.sh"
"$REPO/scripts/build-deps.sh" "$BUILD_ROOT/deps.cmake"
