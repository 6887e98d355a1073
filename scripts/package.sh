#!/usr/bin/env bash
# Builds the Debian package brindle_VERSION_amd64.deb into OUTDIR (default: the build folder)
# from a release build of its own (build-package/, or $BRINDLE_PACKAGE_BUILD_DIR) with Debian's
# hardening flags, then checks it with lintian. The package's dependencies come from
# dpkg-shlibdeps. Install it with: sudo apt install ./brindle_*.deb
# BRINDLE_JOBS sets the number of build jobs (default: one per core). BRINDLE_PACKAGE_MAINTAINER
# ("NAME <ADDRESS>") names the package's maintainer; without it the git user's name and
# address are taken, and without those the script refuses to package.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BRINDLE_PACKAGE_BUILD_DIR:-$root/build-package}
maintainer=${BRINDLE_PACKAGE_MAINTAINER:-}
if [[ -z "$maintainer" ]]; then
  name=$(git -C "$root" config user.name || true)
  address=$(git -C "$root" config user.email || true)
  if [[ -n "$name" && -n "$address" ]]; then
    maintainer="$name <$address>"
  fi
fi
if [[ ! "$maintainer" =~ ^[^\<\>]+\ \<[^\<\>@\ ]+@[^\<\>\ ]+\>$ ]]; then
  echo "package.sh: no maintainer for the package: set BRINDLE_PACKAGE_MAINTAINER=\"NAME <ADDRESS>\"" \
    "(or git's user.name and user.email)" >&2
  exit 1
fi
"$root/scripts/setup.sh"

# The flags Debian builds its packages with: stack protector, fortified string functions,
# format checks, a read-only relocation table bound at start (PIE is GCC's default here).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
flag() { (cd "$root" && dpkg-buildflags --get "$1"); }
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DBRINDLE_BUILD_TESTS=OFF -DBRINDLE_BUILD_BENCH=OFF -DBRINDLE_PACKAGE_MAINTAINER="$maintainer" \
  -DCMAKE_CXX_FLAGS="$(flag CPPFLAGS) $(flag CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(flag LDFLAGS)" -DCMAKE_SHARED_LINKER_FLAGS="$(flag LDFLAGS)"
cmake --build "$build" -j "${BRINDLE_JOBS:-${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}}"
out=${1:-$build}
mkdir -p "$out"
(cd "$build" && cpack -G DEB -B "$out")
rm -rf "$out/_CPack_Packages"
ls -l "$out"/brindle_*.deb
# Any error or warning fails the script; data/lintian-overrides says why a tag is accepted.
lintian --pedantic --fail-on error,warning,pedantic --tag-display-limit 0 "$out"/brindle_*.deb
