#!/bin/sh
# Large values in the Text, JSON and Html views (offscreen): time until each
# view shows the value or its notice, the slowest later step and the peak
# memory above the baseline, against QFile reading the same bytes.
# Runs standalone: sh bench/views_large_bench.sh [build dir] [case...]
set -eu
cd "$(dirname "$0")/.."
BUILD=${1:-build}
[ $# -gt 0 ] && shift
cmake --build "$BUILD" --target qv_views_large_bench >/dev/null
# One process per case, so that each peak is its own.
FIRST=1
for c in ${*:-text5 text50 zeros100 json30 html-nest30k html-nest100k html-table10m}; do
    if [ $FIRST = 1 ]; then
        QT_QPA_PLATFORM=offscreen "$BUILD/qv_views_large_bench" "$c" 2>/dev/null
        FIRST=0
    else
        QT_QPA_PLATFORM=offscreen "$BUILD/qv_views_large_bench" "$c" 2>/dev/null | sed -n '2,$p'
    fi
done
