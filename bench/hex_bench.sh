#!/bin/sh
# Hex editor benchmark (offscreen): paint time per frame against the value's
# size, case-insensitive Find against QByteArrayMatcher, Replace All growth.
# Runs standalone: sh bench/hex_bench.sh [build dir]
set -eu
cd "$(dirname "$0")/.."
BUILD=${1:-build}
DRIVER="$BUILD/qv_hex_bench"
[ -x "$DRIVER" ] || { cmake --build "$BUILD" --target qv_hex_bench >/dev/null; }
QT_QPA_PLATFORM=offscreen "$DRIVER" 2>/dev/null
