#!/usr/bin/env bash
# Installs what is missing, then configures and builds into build/ (or $MOVIRA_BUILD_DIR).
# Compiles on every core the machine has (the tests keep their own pace).
# Extra arguments go to CMake's configure step, e.g. -DMOVIRA_SANITIZER=thread.
# --quiet (first): what the build says goes to build/build.log only, and is shown when it fails.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${MOVIRA_BUILD_DIR:-build}

quiet=false
if [ "${1:-}" = --quiet ]; then
  quiet=true
  shift
fi

if ! $quiet; then
  scripts/install-deps.sh
  cmake -S . -B "$build_dir" "$@" >/dev/null
  cmake --build "$build_dir" -j"$(nproc)"
  exit 0
fi

mkdir -p "$build_dir"
log=$build_dir/build.log
[ -f "$build_dir/CMakeCache.txt" ] || echo "Building into $build_dir/ for the first time (a few minutes; log in $log)"
if ! { scripts/install-deps.sh && cmake -S . -B "$build_dir" "$@" && cmake --build "$build_dir" -j"$(nproc)"; } >"$log" 2>&1; then
  tail -n 40 "$log" >&2
  echo "The build failed; its whole log is in $log" >&2
  exit 1
fi
