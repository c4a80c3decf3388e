#!/usr/bin/env bash
# Fails when a C++ source of the project is not formatted as .clang-format says, naming each file
# and how many of its lines would change. scripts/format.sh applies the format.
#   scripts/check-format.sh [file...]     (default: every C++ file git tracks)
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
fi

# One run of clang-format names the files that differ (a process a file took most of the time).
mapfile -t differing < <(clang-format --style=file --dry-run "${files[@]}" 2>&1 |
  sed -n 's/^\(.*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' | sort -u)

unformatted=0
changed_lines=0
for file in "${differing[@]}"; do
  # Lines that would go and lines that would come, as diff counts them.
  lines=$(clang-format --style=file "$file" | diff "$file" - | grep -c '^[<>]' || true)
  if [ "$lines" -gt 0 ]; then
    echo "$file: $lines line(s) of difference"
    unformatted=$((unformatted + 1))
    changed_lines=$((changed_lines + lines))
  fi
done

if [ "$unformatted" -gt 0 ]; then
  echo "check-format: $unformatted of ${#files[@]} files ($changed_lines lines of difference) differ from" \
       ".clang-format; run scripts/format.sh" >&2
  exit 1
fi
echo "check-format: all ${#files[@]} files formatted"
