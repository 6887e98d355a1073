#!/usr/bin/env bash
# Builds the Debian package brindle_VERSION_amd64.deb into OUTDIR (default: the build folder)
# from a release build of its own (build-package/, or $BRINDLE_PACKAGE_BUILD_DIR). The
# package's dependencies come from dpkg-shlibdeps. Install it with: sudo apt install ./brindle_*.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BRINDLE_PACKAGE_BUILD_DIR:-$root/build-package}
"$root/scripts/setup.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DBRINDLE_BUILD_TESTS=OFF -DBRINDLE_BUILD_BENCH=OFF
cmake --build "$build" -j "$(nproc)"
out=${1:-$build}
mkdir -p "$out"
(cd "$build" && cpack -G DEB -B "$out")
rm -rf "$out/_CPack_Packages"
ls -l "$out"/brindle_*.deb
