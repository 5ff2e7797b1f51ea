#pragma once
// Test-wide environment: a private HOME/XDG tree per test process, and the
// settings of the live servers that scripts/start-servers.sh runs on loopback.
#include <QString>

namespace testenv {

struct Server {
    QString host;
    int port = 0;
    QString user;
    QString password;
    QString database;
};

// PostgreSQL and MariaDB started by scripts/start-servers.sh (env QV_PG_*, QV_MY_*).
Server postgres();
Server mariadb();
// The sshd on loopback with a password user; it forwards to MariaDB.
Server ssh();
// ODBC data source names configured in the test odbc.ini (ODBCINI/ODBCSYSINI set by main).
QString odbcPostgresDsn(); // "qv_pg"
QString odbcMariaDbDsn();  // "qv_my"
QString odbcSqliteDsn();   // "qv_sqlite" (database file below serversDir())
QString serversDir();      // QV_SERVERS_DIR, default /tmp/qv-servers

// The private HOME of this test process (created by main, removed at exit).
QString homeDir();
// A fresh empty folder below the private HOME.
QString makeTempDir(const QString &prefix = QStringLiteral("t"));
// A name unique to this process and call, safe as an SQL identifier: prefix_<pid>_<n>.
QString uniqueName(const QString &prefix);

}
