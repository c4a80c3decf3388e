#!/usr/bin/env bash
# Installs, builds and previews a media file in the player, started by the preview host as the
# host application would start it: scripts/run.sh [host options] [media-file]
# With no file the host generates a sample. With no display the host runs a private X server;
# then, unless options are given, it saves a screenshot of the playing preview and closes it.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${MOVIRA_BUILD_DIR:-build}

scripts/build.sh --quiet
host_options=()
if [ -z "${DISPLAY:-}" ] && ! [[ " $* " == *" --"* ]]; then
  screenshot="$build_dir/preview.png"
  host_options=(--screenshot "$screenshot@2" --close-after 8)
  echo "No display: playing on a private X server; a screenshot goes to $screenshot"
fi
exec "$build_dir/tools/preview_host/movira-preview-host" "${host_options[@]}" "$@"
