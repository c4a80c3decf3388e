#!/usr/bin/env bash
# Installs, builds and runs every test, the end-to-end ones a second time under a window manager.
# Pass a ctest regex to run some (once, on the bare X server): scripts/test.sh PacketFifo
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${MOVIRA_BUILD_DIR:-build}

scripts/build.sh
cd "$build_dir"

# A hung end-to-end case reports where it hangs (tests/support/hang_watch.h); when a run fails,
# those reports are repeated at its end, where a shortened log still shows them.
run_tests() {
  ctest --output-on-failure -j2 "$@" && return 0
  sed -n '/== hang report/,/== end of the hang report/p' Testing/Temporary/LastTest.log
  return 1
}

if [ $# -gt 0 ]; then
  run_tests -R "$1"
else
  run_tests
  # The programs that drive the real player end to end, and the sound through a real sound server,
  # once more under a window manager (Openbox, started by each program on its private X server), as
  # the player runs on a desktop.
  echo "== The end-to-end programs under Openbox"
  e2e_programs=(player_e2e_tests player_comfort_tests player_full_screen_tests sound_server_tests)
  labels=$(IFS='|'; echo "${e2e_programs[*]}")
  MOVIRA_TEST_WINDOW_MANAGER=openbox run_tests -L "^(${labels})\$"
fi
