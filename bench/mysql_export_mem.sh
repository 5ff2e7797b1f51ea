#!/bin/sh
# Peak memory of exporting a MariaDB LOB column: 30 rows of 16 MB by default,
# read forward-only by the export task. Needs the test MariaDB on loopback
# (scripts/start-servers.sh) and the mariadb client.
#   sh bench/mysql_export_mem.sh [build dir] [rows] [MB per row]
set -eu
cd "$(dirname "$0")/.."
BUILD=${1:-build}
ROWS=${2:-30}
MB=${3:-16}
QV=$(realpath "$BUILD/quorvane")
HOST=${QV_MY_HOST:-127.0.0.1}; PORT=${QV_MY_PORT:-53306}
USER=${QV_MY_USER:-quorvane}; PASS=${QV_MY_PASSWORD:-quorvane}; DB=${QV_MY_DATABASE:-quorvane_test}
W=$(mktemp -d /tmp/qv-myexport-bench-XXXXXX)
T=qv_myexport_bench_$$
my() { mariadb -h "$HOST" -P "$PORT" -u "$USER" -p"$PASS" "$DB" -e "$1"; }
trap 'my "drop table if exists $T" || true; rm -rf "$W"' EXIT

my "create table $T (name varchar(20), data longblob)"
i=1
while [ $i -le "$ROWS" ]; do
    my "insert into $T values (concat('f', $i), repeat(sha2($i, 256), $MB * 1048576 div 64))"
    i=$((i + 1))
done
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
/usr/bin/time -v "$QV" source_db_type=Mysql mysql_server="$HOST" mysql_port="$PORT" mysql_username="$USER" \
    mysql_password="$PASS" mysql_database="$DB" task="$W/export.elt" logfile="$W/export.log" \
    2>"$W/time.txt" >/dev/null
files=$(ls "$W/out" | wc -l)
bytes=$(cat "$W/out"/* | wc -c)
peak=$(awk -F: '/Maximum resident/ { gsub(/ /, "", $2); print $2 }' "$W/time.txt")
echo "rows=$ROWS value=${MB}MB files=$files bytes=$bytes peak_rss=$((peak / 1024))MB"
tail -1 "$W/export.log"
