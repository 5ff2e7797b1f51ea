#!/bin/sh
# Export and merge benchmark in SQLite (10,000 values of 4 KB, 100,000 of
# 1 KB and 20 of 16 MB): the program's export task and its merger side by
# side with the sqlite3 shell's writefile(). QV_SETS picks the cases (default
# "small many big"). Prints median
# times of QV_RUNS runs (default 7, the sides alternating), the ratios, and
# the peak memory of the export against that of an export of one empty row
# (the program's own baseline). With QV_BASE_BUILD=<build dir> that build's
# program runs too: a before and after measured side by side.
#   [QV_BENCH_DIR=/mnt/tmpfs] sh bench/export_bench.sh [build dir]
set -eu
cd "$(dirname "$0")/.."
BUILD=${1:-build}
RUNS=${QV_RUNS:-7}
QV="$BUILD/quorvane"
MERGE="$BUILD/qv_merge_bench"
[ -x "$QV" ] && [ -x "$MERGE" ] || cmake --build "$BUILD" --target quorvane qv_merge_bench >/dev/null
QV=$(realpath "$QV"); MERGE=$(realpath "$MERGE")
BASE=; [ -n "${QV_BASE_BUILD:-}" ] && BASE=$(realpath "$QV_BASE_BUILD/quorvane")
# QV_BENCH_DIR: where the data and the files go (default /tmp; a tmpfs there
# leaves out the disk's own waits). The program's settings (its recent-task
# list, which it writes with fdatasync at every task run) go there too.
W=$(mktemp -d "${QV_BENCH_DIR:-/tmp}/qv-export-bench-XXXXXX")
trap 'rm -rf "$W"' EXIT
mkdir -p "$W/home"
export HOME="$W/home" XDG_CONFIG_HOME="$W/home/.config" XDG_DATA_HOME="$W/home/.local/share"

now_ms() { date +%s%3N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b <= 0) b = 1; printf "%.2f", a / b }'; }
# appends "<ms> <peak KB>" of a command to a file
timed() { out=$1; shift; t0=$(now_ms); /usr/bin/time -f %M -o "$W/peak.txt" "$@" >/dev/null; echo "$(($(now_ms) - t0)) $(cat "$W/peak.txt")" >> "$out"; }
ms() { cut -d' ' -f1 "$1" | median; }
peak() { cut -d' ' -f2 "$1" | sort -n | tail -1; }
row() { printf "%-22s %9s %9s %9s %6s %9s %9s  %s\n" "$@"; }
task() { # database, folder
    cat <<INI
[SourceDB]
DBType=SQLite
Database=$1
[Export]
FromType=0
Table=t
LobField=data
NameType=0
NameField=name
ExtType=1
Ext=bin
UnloadFolder=$2
SubFolderCreateType=0
SubCount=100
INI
}

sqlite3 "$W/empty.db" "create table t (name text, data blob); insert into t values ('e', x'')"
task "$W/empty.db" "$W/empty" > "$W/empty.elt"; mkdir -p "$W/empty"
: > "$W/e.txt"; timed "$W/e.txt" "$QV" task="$W/empty.elt" logfile="$W/empty.log"
echo "baseline: export of one empty row peaks at $(peak "$W/e.txt") KB"
row case quorvane before reference ratio peak_KB before_KB note

for set in ${QV_SETS:-small many big}; do
    case $set in
    small) rows=10000; size=4096 ;;
    many) rows=100000; size=1024 ;;
    *) rows=20; size=16777216 ;;
    esac
    db="$W/$set.db"
    sqlite3 "$db" "create table t (name text, data blob);
      with recursive n(i) as (select 1 union all select i + 1 from n where i < $rows)
      insert into t select printf('f%05d', i), randomblob($size) from n;"
    task "$db" "$W/ours" > "$W/export.elt"
    : > "$W/q.txt"; : > "$W/b.txt"; : > "$W/s.txt"; : > "$W/m.txt"; : > "$W/ms.txt"
    for round in $(seq "$RUNS"); do
        rm -rf "$W/ours" "$W/shell"; mkdir -p "$W/ours" "$W/shell"; sync
        timed "$W/q.txt" "$QV" task="$W/export.elt" logfile="$W/export.log"
        if [ -n "$BASE" ]; then
            rm -rf "$W/ours"; mkdir -p "$W/ours"; sync
            timed "$W/b.txt" "$BASE" task="$W/export.elt" logfile="$W/base.log"
        fi
        sync
        timed "$W/s.txt" sqlite3 "$db" "select count(writefile('$W/shell/' || name || '.bin', data)) from t"
        rm -f "$W/merged.bin" "$W/merged_shell.bin"; sync
        timed "$W/m.txt" "$MERGE" "$db" t data "$W/merged.bin"
        sync
        timed "$W/ms.txt" sqlite3 "$db" "select writefile('$W/merged_shell.bin', (select group_concat(data || x'0d0a', '') from (select data from t order by rowid)))"
    done
    same=0
    for f in "$W/shell/"*; do cmp -s "$f" "$W/ours/${f##*/}" && same=$((same + 1)); done
    identical=$(cmp -s "$W/merged.bin" "$W/merged_shell.bin" && echo yes || echo no)
    b=-; bp=-; [ -z "$BASE" ] || { b=$(ms "$W/b.txt"); bp=$(peak "$W/b.txt"); }
    row "export $set" "$(ms "$W/q.txt")" "$b" "$(ms "$W/s.txt")" "$(ratio "$(ms "$W/q.txt")" "$(ms "$W/s.txt")")" \
        "$(peak "$W/q.txt")" "$bp" "writefile peak $(peak "$W/s.txt") KB; identical files $same/$rows"
    row "merge $set" "$(ms "$W/m.txt")" - "$(ms "$W/ms.txt")" "$(ratio "$(ms "$W/m.txt")" "$(ms "$W/ms.txt")")" \
        "$(peak "$W/m.txt")" - "identical file $identical"
    rm -rf "$W/ours" "$W/shell" "$W/merged.bin" "$W/merged_shell.bin" "$db"
done
