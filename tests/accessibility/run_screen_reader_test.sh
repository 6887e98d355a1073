#!/usr/bin/env bash
# Runs screen_reader_test.py against the desktop program PROGRAM on a display of its own
# (Xvfb) with a session bus of its own (the accessibility bus and registry start on it).
# Exits 77 (skipped) when a tool it needs is missing.
set -euo pipefail
if [[ $# -ne 1 ]]; then
  echo "usage: $0 PROGRAM" >&2
  exit 2
fi
# The Debian Python, which holds python3-pyatspi, also when another python3 comes first.
python=/usr/bin/python3
[[ -x $python ]] || python=python3
for tool in xvfb-run dbus-run-session xdotool "$python"; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is missing" >&2
    exit 77
  fi
done
if [[ ! -x /usr/libexec/at-spi-bus-launcher ]] || ! "$python" -c 'import pyatspi' 2>/dev/null; then
  echo "skipped: at-spi2-core or python3-pyatspi is missing" >&2
  exit 77
fi
here=$(cd "$(dirname "$0")" && pwd)
exec xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24" \
  dbus-run-session -- "$python" "$here/screen_reader_test.py" "$1"
