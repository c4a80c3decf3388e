#!/bin/sh
# Stands in for make_test_media in the preview host's tests: writes the sample the host takes.
# With no folder it fails, as the generator does.
[ -d "$1" ] || exit 1
printf 'fake sample' > "$1/h264_aac.mp4"
