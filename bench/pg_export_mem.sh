#!/bin/sh
# Peak memory of exporting a PostgreSQL bytea column: 30 rows of 16 MB by
# default, read forward-only by the export task, against the program's own
# baseline measured in the same run (the same export of one empty value), as
# copies of one value above the baseline. Needs the test PostgreSQL on
# loopback (scripts/start-servers.sh) and psql.
#   sh bench/pg_export_mem.sh [build dir] [rows] [MB per row]
set -eu
cd "$(dirname "$0")/.."
BUILD=${1:-build}
ROWS=${2:-30}
MB=${3:-16}
QV=$(realpath "$BUILD/quorvane")
PGHOST=${QV_PG_HOST:-127.0.0.1}; PGPORT=${QV_PG_PORT:-55432}
PGUSER=${QV_PG_USER:-quorvane}; PGPASSWORD=${QV_PG_PASSWORD:-quorvane}; PGDATABASE=${QV_PG_DATABASE:-quorvane_test}
export PGHOST PGPORT PGUSER PGPASSWORD PGDATABASE
W=$(mktemp -d /tmp/qv-pgexport-bench-XXXXXX)
T=qv_pgexport_bench_$$
pg() { psql -q -v ON_ERROR_STOP=1 -c "$1" >/dev/null; }
trap 'pg "drop table if exists $T" || true; rm -rf "$W"' EXIT

pg "create table $T (name varchar(20), data bytea)"
# Every byte value, so the text forms of bytea are as long as they get.
pg "insert into $T select 'f' || i, decode(repeat(md5(i::text), $MB * 1048576 / 32), 'hex')
    || decode(repeat(md5((i + 1)::text), $MB * 1048576 / 32), 'hex') from generate_series(1, $ROWS) i"
cat > "$W/export.elt" <<INI
[Export]
FromType=0
Table=$T
LobField=data
NameType=0
NameField=name
ExtType=1
Ext=bin
UnloadFolder=$W/out
SubFolderCreateType=0
INI
mkdir -p "$W/out"
# peak resident KB of an export task
peak_of() {
    /usr/bin/time -v "$QV" source_db_type=PostgreSQL postgres_server="$PGHOST" postgres_port="$PGPORT" \
        postgres_username="$PGUSER" postgres_password="$PGPASSWORD" postgres_database="$PGDATABASE" \
        task="$1" logfile="$W/export.log" 2>"$W/time.txt" >/dev/null
    awk -F: '/Maximum resident/ { gsub(/ /, "", $2); print $2 }' "$W/time.txt"
}
pg "create table ${T}_e (name varchar(20), data bytea); insert into ${T}_e values ('e', '')"
sed -e "s/^Table=.*/Table=${T}_e/" -e "s#^UnloadFolder=.*#UnloadFolder=$W/empty#" "$W/export.elt" > "$W/empty.elt"
mkdir -p "$W/empty"
base=$(peak_of "$W/empty.elt")
pg "drop table ${T}_e"
peak=$(peak_of "$W/export.elt")
files=$(ls "$W/out" | wc -l)
bytes=$(cat "$W/out"/* | wc -c)
echo "rows=$ROWS value=${MB}MB files=$files bytes=$bytes peak_rss=$((peak / 1024))MB baseline=$((base / 1024))MB" \
    "copies=$(awk -v p="$peak" -v b="$base" -v mb="$MB" 'BEGIN { printf "%.2f", (p - b) / 1024 / mb }')"
tail -1 "$W/export.log"
