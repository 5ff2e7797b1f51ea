#!/bin/sh
# Import of many small files (1 KB) into SQLite by the importer and by the
# sqlite3 shell (fsdir), for each count: median time of the runs, the ratio,
# and peak memory of both; then how much the importer's peak grows per file.
# The files live in a tmpfs (/dev/shm) when there is one, else under /tmp,
# and are deleted afterwards.
#   sh bench/import_scale.sh [build dir] [counts] [runs]
#   sh bench/import_scale.sh build "10000 100000 1000000" 3
set -eu
cd "$(dirname "$0")/.."
BUILD=${1:-build}
COUNTS=${2:-"10000 100000"}
RUNS=${3:-3}
DRIVER=$(realpath "$BUILD/qv_import_bench")
ROOT=${QV_BENCH_DIR:-/dev/shm}
[ -d "$ROOT" ] && [ -w "$ROOT" ] || ROOT=/tmp
W=$(mktemp -d "$ROOT/qv-scale-XXXXXX")
trap 'rm -rf "$W"' EXIT

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b <= 0) b = 1; printf "%.2f", a / b }'; }
# "<ms> <peak KB>" of a command
measure() {
    /usr/bin/time -f "%e %M" -o "$W/time.txt" "$@" >/dev/null
    awk '{ printf "%d %d\n", $1 * 1000, $2 }' "$W/time.txt"
}

printf "%-9s %10s %10s %6s %12s %12s\n" files quorvane_ms shell_ms ratio peak_KB shell_peak_KB
prev_n=; prev_peak=
for n in $COUNTS; do
    rm -rf "$W/in"; mkdir -p "$W/in"
    /usr/bin/python3 - "$W/in" "$n" <<'PY'
import os, sys
folder, n = sys.argv[1], int(sys.argv[2])
block = os.urandom(2048)
for i in range(n):
    with open(os.path.join(folder, "f%07d.bin" % i), "wb") as f:
        f.write(block[i % 1024:i % 1024 + 1024])
PY
    : > "$W/ours.txt"; : > "$W/shell.txt"
    for run in $(seq "$RUNS"); do
        rm -f "$W/o.db" "$W/s.db"
        sqlite3 "$W/o.db" "create table t (name text, data blob)"
        sqlite3 "$W/s.db" "create table t (name text, data blob)"
        measure "$DRIVER" sqlite "$W/o.db" t "$W/in" >> "$W/ours.txt"
        measure sqlite3 "$W/s.db" "insert into t(name, data) select name, data from fsdir('$W/in') where (mode & 61440) = 32768" >> "$W/shell.txt"
    done
    rows=$(sqlite3 "$W/o.db" "select count(*) from t")
    [ "$rows" = "$n" ] || { echo "the importer stored $rows of $n files" >&2; exit 1; }
    ours=$(cut -d' ' -f1 "$W/ours.txt" | median); shell=$(cut -d' ' -f1 "$W/shell.txt" | median)
    peak=$(cut -d' ' -f2 "$W/ours.txt" | sort -n | tail -1); speak=$(cut -d' ' -f2 "$W/shell.txt" | sort -n | tail -1)
    printf "%-9s %10s %10s %6s %12s %12s\n" "$n" "$ours" "$shell" "$(ratio "$ours" "$shell")" "$peak" "$speak"
    if [ -n "$prev_n" ]; then
        echo "  peak grows $(awk -v a="$peak" -v b="$prev_peak" -v n="$n" -v m="$prev_n" 'BEGIN { printf "%.0f", (a - b) * 1024 / (n - m) }') bytes per file from $prev_n to $n files"
    fi
    prev_n=$n; prev_peak=$peak
    rm -rf "$W/in" "$W/o.db" "$W/s.db"
done
