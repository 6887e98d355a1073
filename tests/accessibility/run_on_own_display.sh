#!/usr/bin/env bash
# Runs a walk script (screen_reader_test.py, orca_walk.py) on a display of its own (Xvfb) with
# a session bus of its own, on which the accessibility bus and its registry start (and Orca,
# when the walk starts it). Arguments after SCRIPT go to it: the desktop program first.
# --needs TOOL names a further program the walk needs (orca).
# Exits 77 (skipped) when a tool it needs is missing.
set -euo pipefail
needed=(Xvfb dbus-run-session xdotool)
while [[ ${1:-} == --needs ]]; do
  needed+=("$2")
  shift 2
done
if [[ $# -lt 2 ]]; then
  echo "usage: $0 [--needs TOOL]... SCRIPT PROGRAM [ARGUMENTS...]" >&2
  exit 2
fi
script=$1
shift
# The Debian Python, which holds python3-pyatspi (and Orca's modules), also when another
# python3 comes first.
python=/usr/bin/python3
[[ -x $python ]] || python=python3
for tool in "${needed[@]}" "$python"; do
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
exec "$here/../with_own_display.sh" -- dbus-run-session -- "$python" "$here/$script" "$@"
