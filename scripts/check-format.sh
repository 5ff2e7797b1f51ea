#!/bin/sh
# Fails when a C++ file under src/, tests/ or bench/ is not as .clang-format
# lays it out, naming each such file; with file names as arguments, checks
# those alone.
set -e
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null 2>&1; then
  echo "check-format: clang-format is not installed" >&2
  exit 2
fi
if [ "$#" -eq 0 ]; then
  set -- $(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h')
fi
bad=0
for f in "$@"; do
  if ! clang-format --style=file --dry-run --Werror "$f" >/dev/null 2>&1; then
    echo "not formatted: $f (clang-format -i $f)" >&2
    bad=$((bad + 1))
  fi
done
if [ "$bad" -gt 0 ]; then
  echo "check-format: $bad file(s) not formatted" >&2
  exit 1
fi
echo "check-format: $# file(s) formatted"
