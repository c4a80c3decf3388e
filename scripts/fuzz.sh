#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ (or $MOVIRA_FUZZ_DIR) and runs each for
# the given seconds (default 60): scripts/fuzz.sh [seconds] [target...]
# Targets: launch_parameters, layout_builder, media, lost_index. What a target finds goes to build-fuzz/crashes/;
# an input still running after 60 s (a hang, with room for a machine shared by many) counts as one.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${MOVIRA_FUZZ_DIR:-build-fuzz}
seconds=${1:-60}
[ $# -gt 0 ] && shift
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(launch_parameters layout_builder media lost_index)

CC=clang CXX=clang++ cmake -S . -B "$build_dir" -DMOVIRA_FUZZ=ON -DMOVIRA_SANITIZER=address,undefined >/dev/null
cmake --build "$build_dir" -j"$(nproc)" --target "${targets[@]/#/fuzz_}"
# The generated media of the main build (scripts/build.sh's) when it has them, else made here.
media=${MOVIRA_BUILD_DIR:-build}/test-media
if [ ! -f "$media/.generated" ]; then
  cmake --build "$build_dir" -j"$(nproc)" --target test_media
  media=$build_dir/test-media
fi

# Seeds: the skin's layouts, the generated media (the smaller files: large seeds slow every run)
# and a command line as the preview host writes it.
seeds=$build_dir/seeds
rm -rf "$seeds" && mkdir -p "$seeds"/{launch_parameters,layout_builder,media,lost_index} "$build_dir/crashes"
cp skin/*.xml skin/preview/*.xml "$seeds/layout_builder/"
find "$media" -maxdepth 1 -type f -size -200k -size +0 ! -name random.bin -exec cp {} "$seeds/media/" \;
cp tests/fuzz/seeds/launch_parameters/* "$seeds/launch_parameters/"
cp tests/fuzz/seeds/lost_index/* "$seeds/lost_index/"

for target in "${targets[@]}"; do
  echo "== fuzz_$target for $seconds s"
  corpus=$build_dir/corpus/$target
  mkdir -p "$corpus"
  kept=tests/fuzz/regressions/$target
  [ -d "$kept" ] || kept=
  "$build_dir/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build_dir/crashes/$target-" "$corpus" "$seeds/$target" $kept
done
