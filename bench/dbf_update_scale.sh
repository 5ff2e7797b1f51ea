#!/bin/sh
# Update import into a DBF table through the built program: the time for N
# files and for 4N files into tables of N and 4N rows (same-size values, so
# each memo is rewritten in place), and their ratio; an update run should
# grow with the rows it writes (a ratio near 4), not with their square.
# An insert import of the same files is timed alongside as the reference.
#   sh bench/dbf_update_scale.sh [build dir] [N] [format]
#   sh bench/dbf_update_scale.sh build 4000 dfFoxPro2
set -eu
cd "$(dirname "$0")/.."
BUILD=${1:-build}
N=${2:-4000}
FORMAT=${3:-dfFoxPro2}
BIN=$(realpath "$BUILD/quorvane")
ROOT=${QV_BENCH_DIR:-/dev/shm}
[ -d "$ROOT" ] && [ -w "$ROOT" ] || ROOT=/tmp
W=$(mktemp -d "$ROOT/qv-dbfscale-XXXXXX")
trap 'rm -rf "$W"' EXIT

ms() { awk '{ printf "%d", $1 * 1000 }' "$W/time.txt"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b <= 0) b = 1; printf "%.2f", a / b }'; }

# run <rows>: prints "<insert ms> <update ms>"
run() {
    n=$1
    rm -rf "$W/db" "$W/old" "$W/new"; mkdir -p "$W/db"
    /usr/bin/python3 - "$W" "$n" <<'PY'
import os, sys
work, n = sys.argv[1], int(sys.argv[2])
for sub, tag in (("old", b"o"), ("new", b"n")):
    os.makedirs(os.path.join(work, sub))
    for i in range(n):
        with open(os.path.join(work, sub, "f%07d.txt" % i), "wb") as f:
            f.write(tag * 200 + b"%07d" % i)
PY
    printf 'create table t (name varchar(40), content memo);\n' > "$W/c.sql"
    "$BIN" source_db_type=DBF "dbf_database=$W/db" "dbf_format=$FORMAT" "sql=$W/c.sql" "logfile=$W/c.log"
    printf '[Import]\nTable=t\nLobField=content\nNameField=name\nLoadFolder=%s\nImportType=%s\n' "$W/old" 0 > "$W/i.ilt"
    printf '[Import]\nTable=t\nLobField=content\nNameField=name\nLoadFolder=%s\nImportType=%s\n' "$W/new" 1 > "$W/u.ilt"
    /usr/bin/time -f "%e" -o "$W/time.txt" "$BIN" source_db_type=DBF "dbf_database=$W/db" "task=$W/i.ilt" "logfile=$W/i.log"
    ins=$(ms)
    /usr/bin/time -f "%e" -o "$W/time.txt" "$BIN" source_db_type=DBF "dbf_database=$W/db" "task=$W/u.ilt" "logfile=$W/u.log"
    upd=$(ms)
    grep -q "^.*$n records    Elapsed" "$W/u.log" || { echo "the update run did not store $n files:" >&2; tail -3 "$W/u.log" >&2; exit 1; }
    echo "$ins $upd"
}

set -- $(run "$N")
i1=$1; u1=$2
set -- $(run $((N * 4)))
i4=$1; u4=$2
printf "%-8s %10s %10s\n" rows insert_ms update_ms
printf "%-8s %10s %10s\n" "$N" "$i1" "$u1"
printf "%-8s %10s %10s\n" "$((N * 4))" "$i4" "$u4"
echo "4x rows: insert takes $(ratio "$i4" "$i1")x, update takes $(ratio "$u4" "$u1")x (target: at most 5x)"
