#!/usr/bin/env bash
# Configures and builds everything into build/ (or $BRINDLE_BUILD_DIR). With BRINDLE_PRESET set
# (CI sets "ci"), a new build folder is configured from that preset of CMakePresets.json.
# BRINDLE_JOBS sets the number of build jobs (default: one per core), for a shared machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BRINDLE_BUILD_DIR:-$root/build}
if [[ ! -f "$build/build.ninja" ]]; then
  if [[ -n "${BRINDLE_PRESET:-}" ]]; then
    (cd "$root" && cmake --preset "$BRINDLE_PRESET" -B "$build")
  else
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  fi
fi
cmake --build "$build" -j "${BRINDLE_JOBS:-$(nproc)}"
