#!/usr/bin/env bash
# Runs orca_walk.py against the desktop program PROGRAM on a display of its own (Xvfb) with a
# session bus of its own, on which the accessibility bus, its registry and Orca start.
# Further arguments go to orca_walk.py (--language Chinese, --log FILE).
# Exits 77 (skipped) when Orca or another tool it needs is missing.
set -euo pipefail
if [[ $# -lt 1 ]]; then
  echo "usage: $0 PROGRAM [--language English|Chinese] [--log FILE]" >&2
  exit 2
fi
# The Debian Python, which holds python3-pyatspi and Orca's modules.
python=/usr/bin/python3
[[ -x $python ]] || python=python3
for tool in orca openbox xvfb-run dbus-run-session xdotool "$python"; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is missing (BRINDLE_A11Y=1 scripts/setup.sh installs Orca)" >&2
    exit 77
  fi
done
if [[ ! -x /usr/libexec/at-spi-bus-launcher ]] || ! "$python" -c 'import pyatspi' 2>/dev/null; then
  echo "skipped: at-spi2-core or python3-pyatspi is missing" >&2
  exit 77
fi
here=$(cd "$(dirname "$0")" && pwd)
exec xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24" \
  dbus-run-session -- "$python" "$here/orca_walk.py" "$@"
