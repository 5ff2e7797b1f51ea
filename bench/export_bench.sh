#!/bin/sh
# Export and merge benchmark on the import benchmark's rows (10,000 values of
# 4 KB and 20 values of 16 MB) in SQLite: the program's export task and its
# merger side by side with the sqlite3 shell's writefile(). Prints the time
# ratios (best of five runs each) and the peak memory.
#   sh bench/export_bench.sh [build dir]
set -eu
cd "$(dirname "$0")/.."
BUILD=${1:-build}
QV="$BUILD/quorvane"
MERGE="$BUILD/qv_merge_bench"
[ -x "$QV" ] && [ -x "$MERGE" ] || cmake --build "$BUILD" --target quorvane qv_merge_bench >/dev/null
QV=$(realpath "$QV"); MERGE=$(realpath "$MERGE")
W=$(mktemp -d /tmp/qv-export-bench-XXXXXX)
trap 'rm -rf "$W"' EXIT

now_ms() { date +%s%3N; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b <= 0) b = 1; printf "%.2f", a / b }'; }
# peak resident memory (KB) of the last timed command
peak() { awk -F: '/Maximum resident/ { gsub(/ /, "", $2); print $2 }' "$W/time.txt"; }
timed() { /usr/bin/time -v "$@" 2>"$W/time.txt" >/dev/null; }

for set in small big; do
    if [ $set = small ]; then rows=10000; size=4096; else rows=20; size=16777216; fi
    db="$W/$set.db"
    sqlite3 "$db" "create table t (name text, data blob);
      with recursive n(i) as (select 1 union all select i + 1 from n where i < $rows)
      insert into t select printf('f%05d', i), randomblob($size) from n;"
    cat > "$W/export.elt" <<INI
[SourceDB]
DBType=SQLite
Database=$db
[Export]
FromType=0
Table=t
LobField=data
NameType=0
NameField=name
ExtType=1
Ext=bin
UnloadFolder=$W/ours
SubFolderCreateType=0
SubCount=100
INI
    # Best of five runs each, alternating, every run into an empty folder.
    best_q=999999999; best_s=999999999; best_m=999999999; best_ms=999999999
    for round in 1 2 3 4 5; do
        rm -rf "$W/ours" "$W/shell"; mkdir -p "$W/ours" "$W/shell"; sync
        t0=$(now_ms); timed "$QV" task="$W/export.elt" logfile="$W/export.log"; t1=$(now_ms); pe=$(peak)
        [ $((t1 - t0)) -lt $best_q ] && best_q=$((t1 - t0))
        sync
        t0=$(now_ms); sqlite3 "$db" "select count(writefile('$W/shell/' || name || '.bin', data)) from t" >/dev/null; t1=$(now_ms)
        [ $((t1 - t0)) -lt $best_s ] && best_s=$((t1 - t0))
        rm -f "$W/merged.bin" "$W/merged_shell.bin"; sync
        t0=$(now_ms); timed "$MERGE" "$db" t data "$W/merged.bin"; t1=$(now_ms); pm=$(peak)
        [ $((t1 - t0)) -lt $best_m ] && best_m=$((t1 - t0))
        sync
        t0=$(now_ms)
        sqlite3 "$db" "select writefile('$W/merged_shell.bin', (select group_concat(data || x'0d0a', '') from (select data from t order by rowid)))" >/dev/null
        t1=$(now_ms)
        [ $((t1 - t0)) -lt $best_ms ] && best_ms=$((t1 - t0))
    done
    same=0
    for f in "$W/shell/"*; do cmp -s "$f" "$W/ours/${f##*/}" && same=$((same + 1)); done
    identical=$(cmp -s "$W/merged.bin" "$W/merged_shell.bin" && echo yes || echo no)
    echo "export $set ($rows x $size bytes): quorvane $best_q ms, sqlite3 writefile $best_s ms," \
         "ratio $(ratio $best_q $best_s), peak $pe KB, identical files $same/$rows ($(tail -n 1 "$W/export.log" | cut -d' ' -f3-))"
    echo "merge  $set: quorvane $best_m ms, sqlite3 writefile $best_ms ms," \
         "ratio $(ratio $best_m $best_ms), peak $pm KB, identical file $identical"
    rm -rf "$W/ours" "$W/shell" "$W/merged.bin" "$W/merged_shell.bin" "$db"
done
