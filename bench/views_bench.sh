#!/bin/sh
# Field-view building blocks: RTF read/write and JPEG 2000 decode times as
# ratios to a baseline. Runs standalone: sh bench/views_bench.sh [build dir] [paragraphs] [picture side].
set -eu
cd "$(dirname "$0")/.."
BUILD=${1:-build}
cmake --build "$BUILD" --target qv_views_bench >/dev/null
"$BUILD/qv_views_bench" "${2:-50000}" "${3:-3000}"
