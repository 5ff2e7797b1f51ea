#!/bin/sh
# Result grid benchmark on SQLite: a select of 1,000,000 rows with a BLOB
# column of 100 KB values. Prints the time until the grid model holds its
# first page (whole process, and inside the process) against the time the
# sqlite3 shell needs to print the first page of the same select, and the
# peak memory while the model fetches to the end, and the time to fetch to the
# end (model, and the SQL window scrolled to its last row) against the shell
# reading the whole select, alternating in the same run.
# The values are made by zeroblob(102400) in the select: stored, they would
# need 100 GB of disk. Every row's value is still read from the statement.
# Runs standalone: sh bench/grid_bench.sh [build dir] [rows]
set -eu
cd "$(dirname "$0")/.."
BUILD=${1:-build}
ROWS=${2:-1000000}
DRIVER="$BUILD/qv_grid_bench"
WINDOW="$BUILD/qv_grid_window_bench"
[ -x "$DRIVER" ] && [ -x "$WINDOW" ] || { cmake --build "$BUILD" --target qv_grid_bench qv_grid_window_bench >/dev/null; }
WORK=$(mktemp -d /tmp/qv-bench-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
DB="$WORK/grid.db"
"$DRIVER" create "$DB" "$ROWS"
SQL="select id, name, zeroblob(102400) as data from t"

now_ms() { date +%s%3N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

: >"$WORK/ours"; : >"$WORK/shell"; : >"$WORK/inside"; : >"$WORK/start"; : >"$WORK/window"; : >"$WORK/wshell"; : >"$WORK/wrun"
for run in 1 2 3 4 5 6 7; do
    t0=$(now_ms); "$DRIVER" >/dev/null 2>&1 || true; t1=$(now_ms)   # loading the program alone
    echo $((t1 - t0)) >>"$WORK/start"
    t0=$(now_ms); "$DRIVER" first "$DB" "$SQL" >/dev/null 2>"$WORK/err"; t1=$(now_ms)
    sqlite3 -readonly "$DB" "$SQL" | head -n 50 >/dev/null; t2=$(now_ms)
    echo $((t1 - t0)) >>"$WORK/ours"; echo $((t2 - t1)) >>"$WORK/shell"
    sed -n 's/^first page: \([0-9]*\) ms.*/\1/p' "$WORK/err" >>"$WORK/inside"
done
ours=$(median <"$WORK/ours"); shell=$(median <"$WORK/shell"); inside=$(median <"$WORK/inside"); start=$(median <"$WORK/start")
echo "first page (median of 7): quorvane process ${ours} ms (of which loading the program ${start} ms), inside the process ${inside} ms, sqlite3 shell ${shell} ms"
awk -v a="$ours" -v b="$inside" -v s="$shell" 'BEGIN { if (s <= 0) s = 1; printf "ratio to the shell: process %.2f, inside the process %.2f\n", a / s, b / s }'
cat "$WORK/err"
# Fetching to the end against the shell reading the whole select, alternating.
: >"$WORK/all"; : >"$WORK/allshell"
for run in 1 2 3; do
    "$DRIVER" scroll "$DB" "$SQL" >"$WORK/aout" 2>&1
    sed -n 's/^rows [0-9]*, \([0-9]*\) ms.*/\1/p' "$WORK/aout" >>"$WORK/all"
    t0=$(now_ms); sqlite3 -readonly "$DB" "$SQL" >/dev/null; t1=$(now_ms)
    echo $((t1 - t0)) >>"$WORK/allshell"
done
all=$(median <"$WORK/all"); allshell=$(median <"$WORK/allshell")
echo "fetch to the end: median ${all} ms of 3 runs; last run: $(cat "$WORK/aout")"
echo "sqlite3 shell reading the whole select: ${allshell} ms"
awk -v a="$all" -v s="$allshell" 'BEGIN { if (s <= 0) s = 1; printf "fetch to the end, ratio to the shell: %.2f\n", a / s }'
# The same through the SQL window (offscreen): the grid painted with its
# first rows, then scrolled to the end.
for run in 1 2 3 4 5 6 7; do
    t0=$(now_ms); QT_QPA_PLATFORM=offscreen "$WINDOW" first "$DB" "$SQL" >"$WORK/wout" 2>/dev/null; t1=$(now_ms)
    sqlite3 -readonly "$DB" "$SQL" | head -n 50 >/dev/null; t2=$(now_ms)
    echo $((t1 - t0)) >>"$WORK/window"; echo $((t2 - t1)) >>"$WORK/wshell"
    sed -n 's/.*run to painted \([0-9]*\) ms.*/\1/p' "$WORK/wout" >>"$WORK/wrun"
done
window=$(median <"$WORK/window"); wshell=$(median <"$WORK/wshell"); wrun=$(median <"$WORK/wrun")
echo "SQL window, first rows painted (median of 7): process ${window} ms, from Run ${wrun} ms, sqlite3 shell ${wshell} ms"
awk -v a="$window" -v r="$wrun" -v s="$wshell" 'BEGIN { if (s <= 0) s = 1; printf "SQL window ratio to the shell: process %.2f, from Run %.2f\n", a / s, r / s }'
cat "$WORK/wout"
wend=$(QT_QPA_PLATFORM=offscreen "$WINDOW" scroll "$DB" "$SQL" 2>/dev/null)
echo "SQL window scrolled to the end: $wend"
echo "$wend" | sed -n 's/.* in \([0-9]*\) ms.*/\1/p' | awk -v s="$allshell" '{ if (s <= 0) s = 1; printf "SQL window to its last row, ratio to the shell reading the whole select: %.2f\n", $1 / s }'
# PostgreSQL streams a result; before the data set runs another statement on
# the connection it fetches the unread rows into its cache (sizes of large
# values only), instead of the connection reading them into memory whole.
echo "PostgreSQL, 300 values of 1 MB, one cell posted from the first page: $("$DRIVER" pgedit "${QV_PG_HOST:-127.0.0.1}:${QV_PG_PORT:-55432}" 300 2>&1)"
