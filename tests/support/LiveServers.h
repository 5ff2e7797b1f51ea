#pragma once
// Connections to the live test servers and data sources, made the same way
// by every test: check connections over Qt SQL, the program's own
// connections, the program's command-line logons, and a MariaDB user limited
// to the test database.
#include "platform/dac/UniConnection.h"
#include "support/TestEnv.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <memory>

namespace testenv {

// A Qt SQL connection (not yet open) to a server, added under the given name.
QSqlDatabase addServerDatabase(const QString &driver, const Server &server, const QString &connectionName);

// A check connection under a name of its own, removed again when this goes
// out of scope (queries on it must end first): an SQLite file, or a server.
class ScopedDatabase {
public:
    explicit ScopedDatabase(const QString &sqliteFile);
    ScopedDatabase(const QString &driver, const Server &server);
    ~ScopedDatabase();
    ScopedDatabase(const ScopedDatabase &) = delete;
    ScopedDatabase &operator=(const ScopedDatabase &) = delete;
    QSqlDatabase db;

private:
    QString m_name;
};

// Points a connection at a server: host, port, user, password and database.
void useServer(TUniConnection &connection, const Server &server);
// Points an SQLite connection at a file it creates when missing.
void useSqliteFile(TUniConnection &connection, const QString &file);

// A connected connection of the given provider to one of the machine's
// backends by its label: "SQLite" (the file sqliteFile), "PostgreSQL",
// "MariaDB", "OdbcPostgres", "OdbcMariaDB", "OdbcSqlite".
std::unique_ptr<TUniConnection> connectBackend(const QString &label, const QString &provider,
                                               const QString &sqliteFile);
// The same, pointed at the backend but not connected yet.
std::unique_ptr<TUniConnection> backendConnection(const QString &label, const QString &provider,
                                                  const QString &sqliteFile);

// The program's command-line logon parameters for each server kind.
QStringList pgLogon(const QString &password = postgres().password, int port = postgres().port);
QStringList myLogon(const QString &user, const QString &password, int port = mariadb().port);
QStringList odbcLogon(const QString &dsn, const QString &password = QStringLiteral("quorvane"));

// A MariaDB user limited to the test database: its logon cannot raise the
// shared server's global settings (max_allowed_packet and the like). The
// statements about it run on an administrator's connection.
class LimitedMariaDbUser {
public:
    LimitedMariaDbUser();
    ~LimitedMariaDbUser();
    LimitedMariaDbUser(const LimitedMariaDbUser &) = delete;
    LimitedMariaDbUser &operator=(const LimitedMariaDbUser &) = delete;
    QStringList logon() const { return myLogon(name, password); }
    QString name, password;

    // A server-wide value as it stands now, and a change to it.
    QString globalValue(const QString &variable);
    void setGlobal(const QString &variable, const QString &value);

private:
    // Runs sql as the administrator; the first value of its first row, if any.
    QString run(const QString &sql);
    QString m_conn;
};

}
