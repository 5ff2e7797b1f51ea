#!/bin/sh
# A large RTF value in the Rich view (offscreen): time until the view shows
# it, the longest pause while the editor lays out the rest, a typed character
# and the edit stored, against the same text shown as plain text and as HTML
# in the same run; then the costliest shapes per byte at the view's limits.
# Runs standalone: sh bench/views_rtf_bench.sh [build dir] [case...]
set -eu
cd "$(dirname "$0")/.."
BUILD=${1:-build}
[ $# -gt 0 ] && shift
cmake --build "$BUILD" --target qv_views_rtf_bench >/dev/null
QT_QPA_PLATFORM=offscreen "$BUILD/qv_views_rtf_bench" ${*:-60000 16000 pars:150001 runs:20001 line:1100000 word:50001} 2>/dev/null
