#!/bin/sh
# Object-tree benchmark: fills the main window's tree from a SQLite database
# of 5,000 tables and paints it, offscreen, and prints the time against the
# catalog read alone. Runs standalone: sh bench/tree_bench.sh [build dir] [tables].
set -eu
cd "$(dirname "$0")/.."
BUILD=${1:-build}
cmake --build "$BUILD" --target qv_tree_bench >/dev/null
"$BUILD/qv_tree_bench" "${2:-5000}"
