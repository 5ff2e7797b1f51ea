#!/bin/sh
# Import benchmark, everything in one run so that the ratios compare like
# with like on a machine whose load changes:
#  - SQLite: 10,000 files of 4 KB and 20 files of 16 MB, by the importer and
#    by the sqlite3 shell (fsdir);
#  - PostgreSQL: 10,000 files of 4 KB, by the importer and by psql \copy of a
#    COPY text file holding the same bytes hex-encoded; on loopback, and behind
#    bench/lagproxy.py, which delays every piece of data by QV_LAG_MS (default
#    1 ms) in each direction;
#  - peak memory of the 16 MB import into SQLite, of an empty import, and of the shell.
# Times are medians of QV_RUNS runs (default 7; QV_LAG_RUNS, default 3, behind
# the proxy), the two sides alternating. With QV_BASE_BUILD=<build dir> that
# build's importer runs too: a before and after measured side by side.
#   sh bench/import_bench.sh [build dir]
# Needs the loopback PostgreSQL of scripts/start-servers.sh, psql and sqlite3.
set -eu
cd "$(dirname "$0")/.."
BUILD=${1:-build}
RUNS=${QV_RUNS:-7}
LAG_RUNS=${QV_LAG_RUNS:-3}
LAG_MS=${QV_LAG_MS:-1}
LAG_PORT=${QV_LAG_PORT:-55990}
[ -x "$BUILD/qv_import_bench" ] || cmake --build "$BUILD" --target qv_import_bench >/dev/null
DRIVER=$(realpath "$BUILD/qv_import_bench")
BASE=; [ -n "${QV_BASE_BUILD:-}" ] && BASE=$(realpath "$QV_BASE_BUILD/qv_import_bench")
PGHOST=${QV_PG_HOST:-127.0.0.1}; PGPORT=${QV_PG_PORT:-55432}
PGUSER=${QV_PG_USER:-quorvane}; PGPASSWORD=${QV_PG_PASSWORD:-quorvane}; PGDATABASE=${QV_PG_DATABASE:-quorvane_test}
export PGHOST PGPORT PGUSER PGPASSWORD PGDATABASE

W=$(mktemp -d /tmp/qv-bench-XXXXXX)
T=qv_bench_$$
LAG_PID=
cleanup() {
    [ -z "$LAG_PID" ] || kill "$LAG_PID" 2>/dev/null || true
    psql -q -c "drop table if exists ${T}_o; drop table if exists ${T}_c" >/dev/null 2>&1 || true
    rm -rf "$W"
}
trap cleanup EXIT
mkdir -p "$W/small" "$W/big" "$W/none"
/usr/bin/python3 - "$W" <<'PY'
import os, sys
w = sys.argv[1]
with open(os.path.join(w, "small.copy"), "w") as copy:
    for i in range(10000):
        data = os.urandom(4096)
        with open(os.path.join(w, "small", "f%05d.bin" % i), "wb") as f:
            f.write(data)
        copy.write("f%05d.bin\t\\\\x%s\n" % (i, data.hex()))
for i in range(20):
    with open(os.path.join(w, "big", "b%02d.bin" % i), "wb") as f:
        f.write(os.urandom(16 * 1024 * 1024))
PY
sync

now_ms() { date +%s%3N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b <= 0) b = 1; printf "%.2f", a / b }'; }
# the milliseconds a command takes, appended to a file
timed() { out=$1; shift; t0=$(now_ms); "$@" >/dev/null; echo $(($(now_ms) - t0)) >> "$out"; }
peak_kb() { /usr/bin/time -f %M -o "$W/peak.txt" "$@" >/dev/null; cat "$W/peak.txt"; }
row() { printf "%-34s %9s %9s %9s %6s  %s\n" "$@"; }
row case quorvane before reference ratio note

sqlite_case() { # set
    set=$1; : > "$W/o.ms"; : > "$W/b.ms"; : > "$W/s.ms"
    for run in $(seq "$RUNS"); do
        for db in o b s; do rm -f "$W/$db.db"; sqlite3 "$W/$db.db" "create table t (name text, data blob)"; done
        timed "$W/o.ms" "$DRIVER" sqlite "$W/o.db" t "$W/$set"
        [ -z "$BASE" ] || timed "$W/b.ms" "$BASE" sqlite "$W/b.db" t "$W/$set"
        timed "$W/s.ms" sqlite3 "$W/s.db" "insert into t(name, data) select name, data from fsdir('$W/$set') where (mode & 61440) = 32768"
    done
    same=$(sqlite3 "$W/o.db" "attach '$W/s.db' as s; select count(*) from t join s.t st on st.name like '%/' || t.name and st.data = t.data")
    o=$(median < "$W/o.ms"); s=$(median < "$W/s.ms"); b=$( [ -z "$BASE" ] && echo - || median < "$W/b.ms")
    row "SQLite import $set" "$o" "$b" "$s" "$(ratio "$o" "$s")" "sqlite3 fsdir; $same rows identical to the shell's"
}
sqlite_case small
sqlite_case big

rm -f "$W/o.db" "$W/e.db" "$W/s.db"
for db in o e s; do sqlite3 "$W/$db.db" "create table t (name text, data blob)"; done
row "peak KB, SQLite import of 20 x 16 MB" "$(peak_kb "$DRIVER" sqlite "$W/o.db" t "$W/big")" \
    "$( [ -z "$BASE" ] && echo - || { rm -f "$W/b.db"; sqlite3 "$W/b.db" "create table t (name text, data blob)"; peak_kb "$BASE" sqlite "$W/b.db" t "$W/big"; })" \
    "$(peak_kb sqlite3 "$W/s.db" "insert into t(name, data) select name, data from fsdir('$W/big') where (mode & 61440) = 32768")" \
    "" "empty import: $(peak_kb "$DRIVER" sqlite "$W/e.db" t "$W/none") KB"
rm -f "$W"/*.db

pg_tables() { psql -q -c "drop table if exists ${T}_o; drop table if exists ${T}_c;
    create table ${T}_o (name text, data bytea); create table ${T}_c (name text, data bytea)" >/dev/null 2>&1; }
pg_case() { # label port runs
    label=$1; port=$2; runs=$3; : > "$W/o.ms"; : > "$W/b.ms"; : > "$W/c.ms"
    for run in $(seq "$runs"); do
        pg_tables
        timed "$W/o.ms" "$DRIVER" postgres "$PGHOST" "$port" "$PGUSER" "$PGPASSWORD" "$PGDATABASE" "${T}_o" "$W/small"
        timed "$W/c.ms" env PGPORT="$port" psql -q -c "\\copy ${T}_c (name, data) from '$W/small.copy'"
    done
    same=$(psql -Atq -c "select count(*) from ${T}_o o join ${T}_c c on c.name = o.name and c.data = o.data")
    if [ -n "$BASE" ]; then
        # The importer before: once behind the proxy, where a run takes long.
        [ "$port" = "$PGPORT" ] || runs=1
        for run in $(seq "$runs"); do
            pg_tables
            timed "$W/b.ms" "$BASE" postgres "$PGHOST" "$port" "$PGUSER" "$PGPASSWORD" "$PGDATABASE" "${T}_o" "$W/small"
        done
    fi
    o=$(median < "$W/o.ms"); c=$(median < "$W/c.ms"); b=$( [ -z "$BASE" ] && echo - || median < "$W/b.ms")
    row "$label" "$o" "$b" "$c" "$(ratio "$o" "$c")" "psql \\copy; $same rows identical to psql's"
}
pg_case "PostgreSQL import small" "$PGPORT" "$RUNS"

/usr/bin/python3 bench/lagproxy.py "$LAG_PORT" "$PGHOST" "$PGPORT" "$LAG_MS" > "$W/lag.out" 2>&1 &
LAG_PID=$!
for i in 1 2 3 4 5 6 7 8 9 10; do grep -q ready "$W/lag.out" 2>/dev/null && break; sleep 0.2; done
pg_case "PostgreSQL import small, +${LAG_MS} ms" "$LAG_PORT" "$LAG_RUNS"
