#!/usr/bin/env bash
# Runs keyboard_walk.py on an X server of its own (Xvfb, whose screen contents it reads from
# the file -fbdir writes). Exits 77 (skipped) when a tool it needs is missing.
set -euo pipefail
if [[ $# -ne 4 ]]; then
  echo "usage: $0 BRINDLE BRINDLE_CLI SHARE_SERVER LANG_DIR" >&2
  exit 2
fi
for tool in Xvfb xdotool xwininfo xwd openbox xclip python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is missing" >&2
    exit 77
  fi
done
here=$(cd "$(dirname "$0")" && pwd)
screen=$(mktemp -d)
trap 'rm -rf "$screen"' EXIT
export FRAMEBUFFER=$screen/Xvfb_screen0
"$here/../with_own_display.sh" -fbdir "$screen" -- python3 "$here/keyboard_walk.py" "$@"
