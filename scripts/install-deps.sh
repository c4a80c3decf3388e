#!/usr/bin/env bash
# Installs every Debian package Movira needs to build, run and test. Run as root; safe to repeat.
set -euo pipefail

packages=(
  # toolchain and tests
  build-essential cmake pkg-config git libgtest-dev libgmock-dev
  # the call stacks of a player whose end a test did not see
  gdb
  # the fuzz targets: clang with libFuzzer and its sanitizers
  clang libclang-rt-14-dev
  # the checks of the layers and of the format (scripts/check-layers.py, scripts/check-format.sh)
  python3 clang-format
  # media engine: FFmpeg libraries (never the ffmpeg program) and SDL 1.2
  libavformat-dev libavcodec-dev libavutil-dev libswresample-dev libswscale-dev
  libsdl1.2-dev
  # platform layer and toolkit
  libx11-dev libxext-dev libxtst-dev libxrandr-dev libcairo2-dev libpango1.0-dev libzip-dev libpugixml-dev
  # the sound system's library, whose own messages the player keeps off the terminal
  libasound2-dev
  # fonts the skin's faces resolve to
  fonts-wqy-microhei fonts-liberation
  # a private X server for the windowed player and its tests
  xvfb xauth
  # a window manager, to run the end-to-end tests on a desktop (MOVIRA_TEST_WINDOW_MANAGER=openbox)
  openbox
  # a per-user sound server with a null sink, which the sound tests start, and parec and pactl
  pulseaudio pulseaudio-utils
  # cpack -G DEB: dpkg-shlibdeps finds the runtime libraries, `file` tells it the programs
  dpkg-dev file
  # the desktop entry: the database refresh after an install, and GLib's view of it as file
  # managers ask (`gio mime`) over the MIME database, in the install tests
  desktop-file-utils libglib2.0-bin shared-mime-info
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#packages[@]} packages present"
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: missing ${missing[*]}; run as root (sudo $0) to install them" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends "${missing[@]}"
