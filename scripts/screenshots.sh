#!/usr/bin/env bash
# Writes PNG pictures of the desktop program's windows into OUTDIR: the main window with a
# group listed, a search result, the delete and unsaved-post questions, the summary an upload
# ends with (sent, refused with the server's words, skipped), a decorated post, the find box
# over it, the preview pane and the import window, posts coloured as C++, Python and shell
# code, the user's guide, the Deleted Posts window, and the main window of a first run (an
# empty knowledge base).
# Runs the windows under Xvfb on a copy of the demo knowledge base in examples/.
set -euo pipefail
# LANGUAGE, when given, is a language file of lang/ (e.g. Chinese.lng) to show the windows in.
if [[ $# -lt 1 || $# -gt 2 ]]; then
  echo "usage: $0 OUTDIR [LANGUAGE]" >&2
  exit 2
fi
language=${2:-}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BRINDLE_BUILD_DIR:-$root/build}
mkdir -p "$1"
out=$(cd "$1" && pwd)

if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" --target brindle-screenshots -j "${BRINDLE_JOBS:-$(nproc)}"

home=$(mktemp -d)
empty=$(mktemp -d)
# The posts the tour deletes go to a trash of its own.
data=$(mktemp -d)
trap 'rm -rf "$home" "$empty" "$data"' EXIT
cp -r "$root/examples/." "$home/"
if [[ -n "$language" ]]; then
  printf '[config]\r\nLanguage=%s\r\n' "$language" >"$home/Setting.ini"
  cp "$home/Setting.ini" "$empty/Setting.ini"
fi
BRINDLE_HOME="$home" BRINDLE_LANG_DIR="$root/lang" QT_QPA_PLATFORM=xcb XDG_DATA_HOME="$data" \
  xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24" \
  "$build/tools/brindle-screenshots" "$out"
BRINDLE_HOME="$empty" BRINDLE_LANG_DIR="$root/lang" QT_QPA_PLATFORM=xcb \
  xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24" \
  "$build/tools/brindle-screenshots" --first-run "$out"
