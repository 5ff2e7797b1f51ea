#!/bin/sh
# Import benchmark: 10,000 files of 4 KB and 20 files of 16 MB, imported
#  - into SQLite by our importer and by the sqlite3 shell (fsdir), and
#  - into PostgreSQL by our importer and by a plain per-row loop in one
#    transaction (Python psycopg2),
# printing the time ratios and the peak memory of the 16 MB import.
# Runs standalone: sh bench/import_bench.sh [build dir]. Needs the loopback
# PostgreSQL of scripts/start-servers.sh.
set -eu
cd "$(dirname "$0")/.."
BUILD=${1:-build}
DRIVER="$BUILD/qv_import_bench"
[ -x "$DRIVER" ] || { cmake --build "$BUILD" --target qv_import_bench >/dev/null; }
PGHOST=${QV_PG_HOST:-127.0.0.1}; PGPORT=${QV_PG_PORT:-55432}
PGUSER=${QV_PG_USER:-quorvane}; PGPASSWORD=${QV_PG_PASSWORD:-quorvane}; PGDATABASE=${QV_PG_DATABASE:-quorvane_test}
export PGHOST PGPORT PGUSER PGPASSWORD PGDATABASE

WORK=$(mktemp -d /tmp/qv-bench-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/small" "$WORK/big"
/usr/bin/python3 - "$WORK" <<'PY'
import os, sys
w = sys.argv[1]
for i in range(10000):
    with open(os.path.join(w, "small", "f%05d.bin" % i), "wb") as f:
        f.write(os.urandom(4096))
for i in range(20):
    with open(os.path.join(w, "big", "b%02d.bin" % i), "wb") as f:
        f.write(os.urandom(16 * 1024 * 1024))
PY
sync

now_ms() { date +%s%3N; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b <= 0) b = 1; printf "%.2f", a / b }'; }

# peak resident memory (KB) of a command, its output on stdout
peak_kb() { /usr/bin/time -v "$@" 2>"$WORK/time.txt" >/dev/null; awk -F: '/Maximum resident/ { gsub(/ /, "", $2); print $2 }' "$WORK/time.txt"; }

echo "== SQLite"
for set in small big; do
    ours_db="$WORK/ours_$set.db"; shell_db="$WORK/shell_$set.db"
    sqlite3 "$ours_db" "create table t (name text, data blob)"
    sqlite3 "$shell_db" "create table t (name text, data blob)"
    # Best of two runs each, alternating, so neither side pays alone for a cold cache.
    ours=; shell=
    for run in 1 2; do
        sqlite3 "$ours_db" "delete from t"; sqlite3 "$shell_db" "delete from t"
        t0=$(now_ms); "$DRIVER" sqlite "$ours_db" t "$WORK/$set" >/dev/null; t1=$(now_ms)
        sqlite3 "$shell_db" "insert into t(name, data) select name, data from fsdir('$WORK/$set') where (mode & 61440) = 32768"
        t2=$(now_ms)
        [ -z "$ours" ] || [ $((t1 - t0)) -lt "$ours" ] && ours=$((t1 - t0))
        [ -z "$shell" ] || [ $((t2 - t1)) -lt "$shell" ] && shell=$((t2 - t1))
    done
    rows=$(sqlite3 "$ours_db" "select count(*) from t")
    same=$(sqlite3 "$ours_db" "attach '$shell_db' as s; select count(*) from t join s.t st on st.name like '%/' || t.name and st.data = t.data")
    echo "$set: quorvane ${ours} ms, sqlite3 shell ${shell} ms, ratio $(ratio $ours $shell) (rows $rows, identical to the shell's $same)"
    rm -f "$ours_db" "$shell_db"
done
big_db="$WORK/peak.db"; sqlite3 "$big_db" "create table t (name text, data blob)"
sqlite3 "$WORK/base.db" "create table t (name text, data blob)"; mkdir -p "$WORK/none"
echo "baseline (empty folder): peak memory $(peak_kb "$DRIVER" sqlite "$WORK/base.db" t "$WORK/none") KB"
echo "16 MB files into SQLite: peak memory $(peak_kb "$DRIVER" sqlite "$big_db" t "$WORK/big") KB"
rm -f "$big_db"

echo "== PostgreSQL"
table="qv_bench_$$"
for set in small big; do
    ours=; loop=
    for run in 1 2; do
    psql -q -c "drop table if exists ${table}_o; drop table if exists ${table}_p; create table ${table}_o (name text, data bytea); create table ${table}_p (name text, data bytea)" 2>/dev/null
    t0=$(now_ms); "$DRIVER" postgres "$PGHOST" "$PGPORT" "$PGUSER" "$PGPASSWORD" "$PGDATABASE" "${table}_o" "$WORK/$set" >/dev/null; t1=$(now_ms)
    /usr/bin/python3 - "$WORK/$set" "${table}_p" <<'PY'
import os, sys, psycopg2
folder, table = sys.argv[1], sys.argv[2]
conn = psycopg2.connect("")
cur = conn.cursor()
for name in sorted(os.listdir(folder)):
    with open(os.path.join(folder, name), "rb") as f:
        cur.execute("insert into %s (name, data) values (%%s, %%s)" % table, (name, psycopg2.Binary(f.read())))
conn.commit()
PY
    t2=$(now_ms)
    [ -z "$ours" ] || [ $((t1 - t0)) -lt "$ours" ] && ours=$((t1 - t0))
    [ -z "$loop" ] || [ $((t2 - t1)) -lt "$loop" ] && loop=$((t2 - t1))
    done
    rows=$(psql -Atq -c "select count(*) from ${table}_o")
    same=$(psql -Atq -c "select count(*) from ${table}_o o join ${table}_p p on p.name = o.name and md5(p.data) = md5(o.data)")
    echo "$set: quorvane ${ours} ms, per-row loop ${loop} ms, ratio $(ratio $ours $loop) (rows $rows, identical to the loop's $same)"
done
psql -q -c "truncate ${table}_o"
echo "16 MB files into PostgreSQL: peak memory $(peak_kb "$DRIVER" postgres "$PGHOST" "$PGPORT" "$PGUSER" "$PGPASSWORD" "$PGDATABASE" "${table}_o" "$WORK/big") KB"
psql -q -c "drop table if exists ${table}_o; drop table if exists ${table}_p"
