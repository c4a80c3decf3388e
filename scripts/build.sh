#!/usr/bin/env bash
# Installs what is missing, then configures and builds into build/ (or $MOVIRA_BUILD_DIR).
# Extra arguments go to CMake's configure step, e.g. -DMOVIRA_SANITIZER=thread.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${MOVIRA_BUILD_DIR:-build}

scripts/install-deps.sh
cmake -S . -B "$build_dir" "$@" >/dev/null
cmake --build "$build_dir" -j2
