#!/usr/bin/env bash
# Installs every package that building, running and testing Brindle needs (Debian 12).
# Quick when everything is present; runs `apt-get update` only when something is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config clang-format
  zlib1g-dev libssl-dev libcurl4-openssl-dev libsqlite3-dev
  qt6-base-dev
  qt6-base-private-dev  # the accessibility test switches Qt's accessibility on through it
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdg-utils
  fonts-wqy-microhei  # a font with the Chinese characters of the windows and Chinese.lng
  hyperfine jdupes ripgrep python3
  watchman  # brindle-cli asks it which posts changed instead of stating every post
  strace  # kills brindle-cli at a chosen system call (tests/reliability/whole_changes.py)
  # The sharing server: its event-driven HTTP layer (Boost.Beast), its PostgreSQL engine, and
  # for its tests a real PostgreSQL, openssl to make a test CA; wrk and ab measure its load.
  libboost-dev libpq-dev postgresql openssl wrk apache2-utils
  scdoc librsvg2-bin desktop-file-utils appstream dpkg-dev file
  lintian  # checks the Debian package scripts/package.sh builds
  sqlite3  # the backup command of docs/SHARING-SERVER.md, which a test runs
  sslscan  # lists the TLS suites the sharing server offers (its TLS test)
  # The screen reader test: a session bus, the accessibility registry, its Python client, and
  # xdotool to give a window the keyboard on a display without a window manager.
  dbus dbus-x11 at-spi2-core python3-pyatspi xdotool
  # The keyboard walk: a window manager, window pictures and places, a clipboard owner.
  openbox x11-apps x11-utils xclip
  # Code colouring of posts: GNU Source-highlight and its language definitions.
  libsource-highlight-dev libsource-highlight-common
  # Backups of a knowledge base (libarchive); the HTML export's pages are checked with tidy.
  libarchive-dev tidy
)
# Looking at the HTML export in a real browser (headless Chromium takes the screenshot).
if [[ "${BRINDLE_BROWSER:-}" == 1 ]]; then
  packages+=(chromium)
fi
# nginx serves the fingerprint list's bytes as a file, the anchor of bench/server_list.sh. Only
# on request: the package sets up a system web server.
if [[ "${BRINDLE_BENCH:-}" == 1 ]]; then
  packages+=(nginx-light)
fi
# heaptrack breaks a benchmark's peak memory down by the code that allocated it.
if [[ "${BRINDLE_BENCH:-}" == 1 ]]; then
  packages+=(heaptrack)
fi
# The Orca walk (tests/accessibility/orca_walk.py): the screen reader itself and the speech
# server it talks to (no sound device needed: the walk reads what Orca would say from its log).
# Only on request: a check tool, not something the program needs.
if [[ "${BRINDLE_A11Y:-}" == 1 ]]; then
  packages+=(orca speech-dispatcher)
fi
if [[ "${BRINDLE_FUZZ:-}" == 1 ]]; then
  packages+=(clang libclang-rt-14-dev)
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
