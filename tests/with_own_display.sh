#!/usr/bin/env bash
# Runs COMMAND on an X server of its own: Xvfb at 1024x768x24, at a display number it chooses
# itself (-displayfd), so walks started at the same time never race for one number as
# `xvfb-run --auto-servernum` does. Arguments before "--" go to Xvfb (-fbdir DIR).
# Exits with COMMAND's status; 77 (skipped) when Xvfb is missing.
set -euo pipefail
server_args=()
while [[ $# -gt 0 && $1 != -- ]]; do
  server_args+=("$1")
  shift
done
if [[ $# -lt 2 ]]; then
  echo "usage: $0 [XVFB ARGUMENTS...] -- COMMAND [ARGUMENTS...]" >&2
  exit 2
fi
shift
if ! command -v Xvfb >/dev/null; then
  echo "skipped: Xvfb is missing" >&2
  exit 77
fi
state=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp "${server_args[@]}" \
  3>"$state/display" 2>"$state/xvfb.log" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$state"' EXIT
# Xvfb writes its display number once it takes connections.
for _ in $(seq 600); do
  [[ -s $state/display ]] && break
  if ! kill -0 "$xvfb" 2>/dev/null; then
    echo "Xvfb did not start:" >&2
    cat "$state/xvfb.log" >&2
    exit 1
  fi
  sleep 0.1
done
if [[ ! -s $state/display ]]; then
  echo "Xvfb did not tell its display within 60 s" >&2
  exit 1
fi
DISPLAY=:$(head -n1 "$state/display")
export DISPLAY
"$@"
