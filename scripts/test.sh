#!/usr/bin/env bash
# Sets up, builds and runs every test (core tests and the window tests, offscreen).
# BRINDLE_JOBS sets the number of build and test jobs (default: one per core).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
cd "${BRINDLE_BUILD_DIR:-$root/build}"
ctest --output-on-failure -j "${BRINDLE_JOBS:-$(nproc)}" "$@"
