#!/bin/sh
# Field views: RTF read/write, JPEG 2000 decode, a 50 MB picture to its first
# paint and a 200-page PDF to its first page, as ratios to a baseline; peak memory.
# Runs standalone: sh bench/views_bench.sh [build dir] [paragraphs] [jp2 side] [png side] [pdf pages].
set -eu
cd "$(dirname "$0")/.."
BUILD=${1:-build}
cmake --build "$BUILD" --target qv_views_bench >/dev/null
/usr/bin/time -f "peak memory %M KB" "$BUILD/qv_views_bench" "${2:-50000}" "${3:-3000}" "${4:-4100}" "${5:-200}"
