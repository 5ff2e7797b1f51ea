/*
 * Turns entries of kBackends, picked by label or title, into connections, check connections over
 * Qt SQL and command-line logons. These are built with the helpers of LiveServers. Unknown labels
 * are reported with ADD_FAILURE, so the test keeps running but fails.
 */
#include "support/TestBackends.h"

#include <gtest/gtest.h>

namespace testenv {

const Backend &backend(const char *label)
{
    for (const Backend &b : kBackends)
        if (QLatin1String(b.label) == QLatin1String(label) || QLatin1String(b.title) == QLatin1String(label))
            return b;
    // After the recorded failure the first entry is returned, so callers still get a valid
    // reference.
    ADD_FAILURE() << "no database kind labelled " << label;
    return kBackends[0];
}

std::vector<Backend> backends(std::initializer_list<const char *> labels)
{
    std::vector<Backend> out;
    for (const char *label : labels)
        out.push_back(backend(label));
    return out;
}

std::vector<Backend> sqlBackends()
{
    // The six SQL backends in this order; DBF is not among them.
    return backends({"SQLite", "PostgreSQL", "MariaDB", "OdbcPostgres", "OdbcMariaDB", "OdbcSqlite"});
}

std::unique_ptr<TUniConnection> connect(const Backend &b, const QString &sqliteFile)
{
    return connectBackend(QString::fromLatin1(b.label), QString::fromLatin1(b.provider), sqliteFile);
}

std::unique_ptr<TUniConnection> unconnected(const Backend &b, const QString &sqliteFile)
{
    return backendConnection(QString::fromLatin1(b.label), QString::fromLatin1(b.provider), sqliteFile);
}

// Only SQLite, OdbcSqlite and DBF count as having no server; any other label counts as a server.
bool hasServer(const Backend &b)
{
    const QLatin1String label(b.label);
    return label != QLatin1String("SQLite") && label != QLatin1String("OdbcSqlite") && label != QLatin1String("DBF");
}

// The ODBC variants are checked over the same native Qt drivers as their servers.
QSqlDatabase checkDatabase(const Backend &b, const QString &connName)
{
    const QLatin1String label(b.label);
    if (label == QLatin1String("PostgreSQL") || label == QLatin1String("OdbcPostgres"))
        return addServerDatabase(QStringLiteral("QPSQL"), postgres(), connName);
    if (label == QLatin1String("MariaDB") || label == QLatin1String("OdbcMariaDB"))
        return addServerDatabase(QStringLiteral("QMYSQL"), mariadb(), connName);
    ADD_FAILURE() << "no server behind " << b.label;
    return QSqlDatabase();
}

// The MariaDB logon must be the limited user's, so a null my records a failure and gives an empty
// list. file is used only by SQLite and DBF.
QStringList cmdLogon(const Backend &b, const QString &file, const LimitedMariaDbUser *my)
{
    const QLatin1String label(b.label);
    if (label == QLatin1String("SQLite"))
        return {QStringLiteral("source_db_type=SQLite"), QStringLiteral("sqlite_database=") + file};
    if (label == QLatin1String("PostgreSQL"))
        return pgLogon();
    if (label == QLatin1String("MariaDB")) {
        if (!my)
            ADD_FAILURE() << "a MariaDB logon needs the limited user";
        return my ? my->logon() : QStringList();
    }
    if (label == QLatin1String("OdbcPostgres"))
        return odbcLogon(odbcPostgresDsn());
    if (label == QLatin1String("OdbcMariaDB"))
        return odbcLogon(odbcMariaDbDsn());
    if (label == QLatin1String("OdbcSqlite"))
        return odbcLogon(odbcSqliteDsn());
    if (label == QLatin1String("DBF"))
        return {QStringLiteral("source_db_type=DBF"), QStringLiteral("dbf_database=") + file};
    ADD_FAILURE() << "no command-line logon for " << b.label;
    return {};
}

}
