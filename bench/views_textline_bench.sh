#!/bin/sh
# Typing into the Text view on one long line (offscreen): one keystroke laid
# out and painted, for lines of 5,000 to 200,000 characters, against the same
# characters in lines of 100, and whether the view lets each length be edited.
# Runs standalone: sh bench/views_textline_bench.sh [build dir] [length...]
set -eu
cd "$(dirname "$0")/.."
BUILD=${1:-build}
[ $# -gt 0 ] && shift
cmake --build "$BUILD" --target qv_views_textline_bench >/dev/null
QT_QPA_PLATFORM=offscreen "$BUILD/qv_views_textline_bench" "$@" 2>/dev/null
