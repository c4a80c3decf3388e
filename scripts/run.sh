#!/usr/bin/env bash
# Installs, builds and shows what the engine finds in a media file (a generated sample if none).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${MOVIRA_BUILD_DIR:-build}

scripts/build.sh
media=${1:-}
if [ -z "$media" ]; then
  cmake --build "$build_dir" --target test_media >/dev/null
  media="$build_dir/test-media/video_audio_subs.mkv"
fi
exec "$build_dir/tools/media_info/movira-media-info" "$media"
