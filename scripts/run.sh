#!/usr/bin/env bash
# Sets up, builds and starts Brindle. The knowledge base folder is the first argument, else
# a demo folder (~/.local/share/brindle-demo) seeded from examples/ on first use.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"

home=${1:-${XDG_DATA_HOME:-$HOME/.local/share}/brindle-demo}
if [[ $# -eq 0 && ! -e "$home/Brindle.ini" ]]; then
  mkdir -p "$home"
  cp -r "$root/examples/." "$home/"
  # The keyword dictionary an installation ships, so that Chinese posts get fingerprints.
  cp "${BRINDLE_BUILD_DIR:-$root/build}/data/MD5Data.dat" "$home/"
  echo "run: demo knowledge base created in $home"
fi
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "run: no display found (DISPLAY and WAYLAND_DISPLAY are unset); Brindle is a desktop" >&2
  echo "     program and needs one. Try: xvfb-run $0 $*" >&2
  exit 1
fi
BRINDLE_HOME="$home" exec "${BRINDLE_BUILD_DIR:-$root/build}/src/brindle"
