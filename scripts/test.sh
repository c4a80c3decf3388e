#!/usr/bin/env bash
# Installs, builds and runs every test. Pass a ctest regex to run some: scripts/test.sh PacketFifo
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${MOVIRA_BUILD_DIR:-build}

scripts/build.sh
cd "$build_dir"
if [ $# -gt 0 ]; then
  ctest --output-on-failure -j2 -R "$1"
else
  ctest --output-on-failure -j2
fi
