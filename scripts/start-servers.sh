#!/bin/sh
# Starts the servers the tests use, on loopback only, in a throw-away folder:
# PostgreSQL, MariaDB, an sshd with a password user, and an odbc.ini for them.
# Idempotent: a server that already answers is left running.
set -e
DIR=${QV_SERVERS_DIR:-/tmp/qv-servers}
PG_PORT=${QV_PG_PORT:-55432}
MY_PORT=${QV_MY_PORT:-53306}
SSH_PORT=${QV_SSH_PORT:-52222}
mkdir -p "$DIR"
chmod 755 "$DIR"
PGBIN=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)

# --- PostgreSQL ---
if ! "$PGBIN/pg_isready" -q -h 127.0.0.1 -p "$PG_PORT"; then
  if [ ! -f "$DIR/pg/PG_VERSION" ]; then
    rm -rf "$DIR/pg"; mkdir -p "$DIR/pg"; chown postgres:postgres "$DIR/pg"
    echo quorvane > "$DIR/pgpw"; chown postgres "$DIR/pgpw"
    su postgres -s /bin/sh -c "$PGBIN/initdb -D '$DIR/pg' -U postgres -A scram-sha-256 --pwfile='$DIR/pgpw' -E UTF8 --locale=C.UTF-8 >/dev/null"
  fi
  mkdir -p "$DIR/pgsock"; chown postgres:postgres "$DIR/pgsock"
  su postgres -s /bin/sh -c "$PGBIN/pg_ctl -D '$DIR/pg' -l '$DIR/pg/server.log' -w -o \"-c listen_addresses=127.0.0.1 -p $PG_PORT -k '$DIR/pgsock' -c fsync=off\" start >/dev/null"
  PGPASSWORD=quorvane psql -h 127.0.0.1 -p "$PG_PORT" -U postgres -d postgres -v ON_ERROR_STOP=0 -q <<SQL >/dev/null 2>&1 || true
create role quorvane login superuser password 'quorvane';
create database quorvane_test owner quorvane encoding 'UTF8';
SQL
fi

# --- MariaDB ---
mkdir -p "$DIR/myrun"; chown mysql:mysql "$DIR/myrun"
MYSOCK="$DIR/myrun/mysql.sock"
if ! mariadb-admin --protocol=tcp -h 127.0.0.1 -P "$MY_PORT" -u quorvane -pquorvane ping >/dev/null 2>&1; then
  if [ ! -d "$DIR/my/mysql" ]; then
    rm -rf "$DIR/my"; mkdir -p "$DIR/my"; chown mysql:mysql "$DIR/my"
    mariadb-install-db --datadir="$DIR/my" --user=mysql --auth-root-authentication-method=socket >/dev/null 2>&1
  fi
  mkdir -p /run/mysqld; chown mysql:mysql /run/mysqld
  nohup /usr/sbin/mariadbd --no-defaults --datadir="$DIR/my" --user=mysql --bind-address=127.0.0.1 \
    --port="$MY_PORT" --socket="$MYSOCK" --pid-file="$DIR/myrun/my.pid" --log-error="$DIR/myrun/my.log" \
    --innodb-flush-log-at-trx-commit=0 --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci \
    --max-allowed-packet=256M >/dev/null 2>&1 &
  i=0
  until mariadb-admin --socket="$MYSOCK" -u root ping >/dev/null 2>&1; do
    i=$((i+1)); [ $i -gt 60 ] && { echo "MariaDB did not start; see $DIR/myrun/my.log" >&2; exit 1; }
    sleep 0.5
  done
  mariadb --socket="$MYSOCK" -u root <<SQL
create database if not exists quorvane_test character set utf8mb4;
create user if not exists 'quorvane'@'%' identified by 'quorvane';
create user if not exists 'quorvane'@'localhost' identified by 'quorvane';
grant all privileges on *.* to 'quorvane'@'%' with grant option;
grant all privileges on *.* to 'quorvane'@'localhost' with grant option;
flush privileges;
SQL
fi

# --- sshd with a password user, for the SSH tunnel tests ---
if ! id qvtunnel >/dev/null 2>&1; then
  useradd -m -s /bin/sh qvtunnel
fi
echo 'qvtunnel:qvtunnel-pw' | chpasswd
if ! bash -c "echo > /dev/tcp/127.0.0.1/$SSH_PORT" 2>/dev/null; then
  [ -f "$DIR/ssh_host_ed25519_key" ] || ssh-keygen -q -t ed25519 -N '' -f "$DIR/ssh_host_ed25519_key"
  cat > "$DIR/sshd_config" <<CONF
Port $SSH_PORT
ListenAddress 127.0.0.1
HostKey $DIR/ssh_host_ed25519_key
PidFile $DIR/sshd.pid
PasswordAuthentication yes
KbdInteractiveAuthentication no
UsePAM no
AllowTcpForwarding yes
PermitRootLogin no
AllowUsers qvtunnel
CONF
  mkdir -p /run/sshd
  /usr/sbin/sshd -f "$DIR/sshd_config" -E "$DIR/sshd.log"
fi

# --- ODBC data sources for the servers above and an SQLite file ---
ODBCDIR=/usr/lib/x86_64-linux-gnu/odbc
[ -d "$ODBCDIR" ] || ODBCDIR=$(dirname "$(find /usr/lib -name psqlodbcw.so | head -n 1)")
cat > "$DIR/odbcinst.ini" <<INI
[PostgreSQL Unicode]
Driver=$ODBCDIR/psqlodbcw.so

[MariaDB Unicode]
Driver=$ODBCDIR/libmaodbc.so

[SQLite3]
Driver=$ODBCDIR/libsqlite3odbc.so

[FreeTDS]
Driver=$ODBCDIR/libtdsodbc.so
INI
cat > "$DIR/odbc.ini" <<INI
[qv_pg]
Driver=PostgreSQL Unicode
Servername=127.0.0.1
Port=$PG_PORT
Database=quorvane_test
Username=quorvane
Password=quorvane
ByteaAsLongVarBinary=1

[qv_my]
Driver=MariaDB Unicode
Server=127.0.0.1
Port=$MY_PORT
Database=quorvane_test
User=quorvane
Password=quorvane

[qv_sqlite]
Driver=SQLite3
Database=$DIR/odbc_sqlite.db
INI
chmod 644 "$DIR/odbc.ini" "$DIR/odbcinst.ini"
echo "servers up: PostgreSQL 127.0.0.1:$PG_PORT, MariaDB 127.0.0.1:$MY_PORT, sshd 127.0.0.1:$SSH_PORT, ODBC in $DIR"
