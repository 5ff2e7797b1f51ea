#!/bin/sh
# Small rows through the SSH tunnel: an import of QV_FILES files of 10 KB
# into MariaDB, straight to the server and through the loopback sshd, medians
# of QV_RUNS runs each, and their ratio. Every row is one short exchange with
# the server, so a tunnel that holds small packets back (Nagle, delayed
# acknowledgements) shows as tens of milliseconds a row.
#   sh bench/ssh_tunnel_bench.sh [build dir]
# Needs the servers of scripts/start-servers.sh.
set -eu
cd "$(dirname "$0")/.."
BUILD=${1:-build}
FILES=${QV_FILES:-250}
RUNS=${QV_RUNS:-3}
QV=$(realpath "$BUILD/quorvane")
SERVERS=${QV_SERVERS_DIR:-/tmp/qv-servers}
MY_PORT=${QV_MY_PORT:-53306}; SSH_PORT=${QV_SSH_PORT:-52222}

W=$(mktemp -d /tmp/qv-sshbench-XXXXXX)
trap 'rm -rf "$W"' EXIT
# The program's settings, its trusted host keys included, stay in the bench's folder.
export HOME="$W/home" XDG_CONFIG_HOME="$W/home/.config" XDG_DATA_HOME="$W/home/.local/share"
mkdir -p "$XDG_DATA_HOME/Quorvane" "$W/files"
set -- $(cat "$SERVERS/ssh_host_ed25519_key.pub")
echo "[127.0.0.1]:$SSH_PORT $1 $2" > "$XDG_DATA_HOME/Quorvane/ssh_known_hosts"
i=0
while [ "$i" -lt "$FILES" ]; do
  head -c 10000 /dev/urandom > "$W/files/f$i.bin"; i=$((i + 1))
done

logon="DBType=Mysql
Server=127.0.0.1
Port=$MY_PORT
Username=quorvane
PasswordEncrypted=0
Password=quorvane
Database=quorvane_test"
tunnel="UseSSH=1
SSHHost=127.0.0.1
SSHPort=$SSH_PORT
SSHUserName=qvtunnel
SSHPasswordEncrypted=0
SSHPassword=qvtunnel-pw"
table=qv_sshbench_$$
echo "create table $table (name varchar(40), content longblob)" > "$W/create.sql"
echo "drop table $table" > "$W/drop.sql"
"$QV" source_db_type=Mysql mysql_server=127.0.0.1 mysql_port="$MY_PORT" mysql_username=quorvane \
  mysql_password=quorvane mysql_database=quorvane_test sql="$W/create.sql" >/dev/null
task() { # $1 name, $2 extra [SourceDB] lines
  printf '[SourceDB]\n%s\n%s\n[Import]\nTable=%s\nLobField=content\nNameField=name\nImportType=0\nIncludeNameExt=0\nLoadFolder=%s\n' \
    "$logon" "$2" "$table" "$W/files" > "$W/$1.ilt"
}
task direct ""
task tunnel "$tunnel"

ms() { # milliseconds of one import run
  start=$(date +%s%N)
  "$QV" task="$W/$1.ilt" logfile="$W/$1.log" >/dev/null 2>&1 || { echo "the $1 run failed:"; cat "$W/$1.log"; exit 1; }
  echo $(( ($(date +%s%N) - start) / 1000000 ))
}
median() { tr ' ' '\n' | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
d=; t=; r=0
while [ "$r" -lt "$RUNS" ]; do
  d="$d $(ms direct)"; t="$t $(ms tunnel)"; r=$((r + 1))
done
"$QV" source_db_type=Mysql mysql_server=127.0.0.1 mysql_port="$MY_PORT" mysql_username=quorvane \
  mysql_password=quorvane mysql_database=quorvane_test sql="$W/drop.sql" >/dev/null
dm=$(echo $d | median); tm=$(echo $t | median)
echo "$FILES files of 10 KB into MariaDB, median of $RUNS runs:"
echo "  straight to the server: $dm ms"
echo "  through the SSH tunnel: $tm ms"
awk -v d="$dm" -v t="$tm" 'BEGIN { printf "  tunnel / straight: %.2f\n", t / (d > 0 ? d : 1) }'
