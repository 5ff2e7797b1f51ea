#!/bin/sh
# The field editor on a large value: a table of one 100 MB BLOB and 20
# small rows opened in the SQL window (offscreen), then the large cell
# opened in the editor and shown in hex. Reports the time from the click to
# the value shown against the database's own shell reading the same value
# (sqlite3 writefile, psql into /dev/null) in the same run, alternating, and
# the memory the window holds and peaks at above its baseline against the
# value's size.
# Runs standalone: sh bench/editor_bench.sh [build dir] [megabytes]
set -eu
cd "$(dirname "$0")/.."
BUILD=${1:-build}
MB=${2:-100}
DRIVER="$BUILD/qv_editor_bench"
[ -x "$DRIVER" ] || cmake --build "$BUILD" --target qv_editor_bench >/dev/null
WORK=$(mktemp -d /tmp/qv-editor-bench-XXXXXX)
PGT="qv_editor_bench_$$"
PG="${QV_PG_HOST:-127.0.0.1}:${QV_PG_PORT:-55432}"
trap '"$DRIVER" pgdrop "$PG" "$PGT" >/dev/null 2>&1 || true; rm -rf "$WORK"' EXIT
DB="$WORK/editor.db"
"$DRIVER" create "$DB" "$MB"
now_ms() { date +%s%3N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# scenario <label> <run command> <shell command>
scenario() {
    label=$1; run=$2; shell=$3
    : >"$WORK/click"; : >"$WORK/shell"; : >"$WORK/peak"; : >"$WORK/held"; : >"$WORK/open"
    for i in 1 2 3 4 5; do
        sh -c "$run" >"$WORK/out" 2>&1 || { cat "$WORK/out"; exit 1; }
        sed -n 's/^click: value shown .* \([0-9]*\) ms, peak.*/\1/p' "$WORK/out" >>"$WORK/click"
        sed -n 's/^scenario peak +\{0,1\}\(-\{0,1\}[0-9]*\) KB/\1/p' "$WORK/out" >>"$WORK/peak"
        sed -n 's/^open: rows shown \([0-9]*\) ms, held after +\{0,1\}\(-\{0,1\}[0-9]*\) KB.*/\2/p' "$WORK/out" >>"$WORK/held"
        sed -n 's/^open: rows shown \([0-9]*\) ms.*/\1/p' "$WORK/out" >>"$WORK/open"
        t0=$(now_ms); sh -c "$shell" >/dev/null; t1=$(now_ms)
        echo $((t1 - t0)) >>"$WORK/shell"
    done
    click=$(median <"$WORK/click"); sh_ms=$(median <"$WORK/shell"); peak=$(median <"$WORK/peak")
    held=$(median <"$WORK/held"); open=$(median <"$WORK/open")
    echo "$label (median of 5): rows shown ${open} ms, held after opening ${held} KB; click to value in hex ${click} ms; shell reading the value ${sh_ms} ms"
    awk -v c="$click" -v s="$sh_ms" -v p="$peak" -v h="$held" -v mb="$MB" 'BEGIN {
        if (s <= 0) s = 1
        printf "  click to value shown, ratio to the shell: %.2f\n", c / s
        printf "  peak above baseline for the scenario: %.0f MiB = %.2f x the value; held after opening: %.1f MiB\n", p / 1024, p / 1024 / mb, h / 1024 }'
    echo "  last run: $(tr '\n' ';' <"$WORK/out")"
}

scenario "SQLite" "'$DRIVER' run '$DB'" "sqlite3 -readonly '$DB' \"select length(writefile('/dev/null', data)) from t where id = 1\""
if "$DRIVER" pgcreate "$PG" "$PGT" "$MB" >/dev/null 2>&1; then
    scenario "PostgreSQL" "'$DRIVER' pgrun '$PG' '$PGT'" \
        "PGPASSWORD=quorvane psql -h '${PG%%:*}' -p '${PG##*:}' -U quorvane -d quorvane_test -Atc 'select data from $PGT where id = 1' -o /dev/null"
else
    echo "PostgreSQL: not reachable at $PG, skipped"
fi
