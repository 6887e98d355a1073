#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer (the "asan" preset,
# into build-asan/) and runs the whole test suite under them, the window tests included.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/setup.sh
[[ -f build-asan/build.ninja ]] || cmake --preset asan
cmake --build --preset asan -j "${BRINDLE_JOBS:-$(nproc)}"
ctest --preset asan -j "${BRINDLE_JOBS:-$(nproc)}" "$@"
