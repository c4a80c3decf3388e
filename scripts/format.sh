#!/usr/bin/env bash
# Formats C++ sources in place as .clang-format says; scripts/check-format.sh checks them.
#   scripts/format.sh [file...]     (default: every C++ file git tracks)
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
fi
clang-format --style=file -i "${files[@]}"
