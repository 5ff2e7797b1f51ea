/*
 * Connects tests to the live database servers, through Qt SQL for direct checks and through
 * TUniConnection for the code under test, and builds command-line logon arguments for each source
 * type. Server settings come from postgres() and mariadb(), and a label picks which one
 * backendConnection uses. LimitedMariaDbUser creates a MariaDB account on construction and drops
 * it on destruction, running its statements over one lazily opened administrator connection.
 */
#include "support/LiveServers.h"

#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace testenv {

QSqlDatabase addServerDatabase(const QString &driver, const Server &server, const QString &connectionName)
{
    // Only registers the connection; opening is left to the caller.
    QSqlDatabase c = QSqlDatabase::addDatabase(driver, connectionName);
    c.setHostName(server.host);
    c.setPort(server.port);
    c.setUserName(server.user);
    c.setPassword(server.password);
    c.setDatabaseName(server.database);
    return c;
}

ScopedDatabase::ScopedDatabase(const QString &sqliteFile) : m_name(uniqueName("chk"))
{
    db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(sqliteFile);
}

ScopedDatabase::ScopedDatabase(const QString &driver, const Server &server) : m_name(uniqueName("chk"))
{
    db = addServerDatabase(driver, server, m_name);
}

ScopedDatabase::~ScopedDatabase()
{
    // The member handle is reset first so that no handle to the connection remains when
    // removeDatabase runs, as Qt expects.
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

void useServer(TUniConnection &connection, const Server &server)
{
    connection.SetServer(server.host);
    connection.SetPort(server.port);
    connection.SetUsername(server.user);
    connection.SetPassword(server.password);
    connection.SetDatabase(server.database);
}

void useSqliteFile(TUniConnection &connection, const QString &file)
{
    connection.SetDatabase(file);
    connection.SpecificOptions().SetValue(QStringLiteral("ForceCreateDatabase"), QStringLiteral("True"));
}

std::unique_ptr<TUniConnection> connectBackend(const QString &label, const QString &provider, const QString &sqliteFile)
{
    auto c = backendConnection(label, provider, sqliteFile);
    c->Connect();
    return c;
}

std::unique_ptr<TUniConnection> backendConnection(const QString &label, const QString &provider,
                                                  const QString &sqliteFile)
{
    auto c = std::make_unique<TUniConnection>(provider);
    // An unknown label fails the test but still returns the unconfigured connection, so the
    // pointer is never null. ODBC labels put a DSN in the server setting instead of host and port.
    if (label == u"SQLite")
        useSqliteFile(*c, sqliteFile);
    else if (label == u"PostgreSQL")
        useServer(*c, postgres());
    else if (label == u"MariaDB")
        useServer(*c, mariadb());
    else if (label == u"OdbcPostgres")
        c->SetServer(odbcPostgresDsn());
    else if (label == u"OdbcMariaDB")
        c->SetServer(odbcMariaDbDsn());
    else if (label == u"OdbcSqlite")
        c->SetServer(odbcSqliteDsn());
    else
        ADD_FAILURE() << "no backend labelled " << label.toStdString();
    return c;
}

QStringList pgLogon(const QString &password, int port)
{
    const Server s = postgres();
    // Port and password come from the arguments, not the server settings, so a test can aim at a
    // proxy port or a wrong password while host, user and database stay those of the live server.
    return {"source_db_type=PostgreSQL",   "postgres_server=" + s.host,     "postgres_port=" + QString::number(port),
            "postgres_username=" + s.user, "postgres_password=" + password, "postgres_database=" + s.database};
}

QStringList myLogon(const QString &user, const QString &password, int port)
{
    const Server s = mariadb();
    return {"source_db_type=Mysql",   "mysql_server=" + s.host,     "mysql_port=" + QString::number(port),
            "mysql_username=" + user, "mysql_password=" + password, "mysql_database=" + s.database};
}

QStringList odbcLogon(const QString &dsn, const QString &password)
{
    return {"source_db_type=ODBC", "ODBC_server=" + dsn, "ODBC_username=quorvane", "ODBC_password=" + password};
}

LimitedMariaDbUser::LimitedMariaDbUser() : name(uniqueName("qvlim")), password("qvlim-pw"), m_conn(uniqueName("adm"))
{
    // Both the '%' and 'localhost' hosts get the account, with privileges on the test database
    // only.
    for (const char *host : {"%", "localhost"}) {
        run(QStringLiteral("create user '%1'@'%2' identified by '%3'").arg(name, host, password));
        run(QStringLiteral("grant all privileges on %1.* to '%2'@'%3'").arg(mariadb().database, name, host));
    }
}

LimitedMariaDbUser::~LimitedMariaDbUser()
{
    for (const char *host : {"%", "localhost"})
        run(QStringLiteral("drop user '%1'@'%2'").arg(name, host));
    QSqlDatabase::removeDatabase(m_conn);
}

QString LimitedMariaDbUser::globalValue(const QString &variable)
{
    return run(QStringLiteral("select @@global.%1").arg(variable));
}

void LimitedMariaDbUser::setGlobal(const QString &variable, const QString &value)
{
    // The value is spliced in as given, so text values need their own quotes.
    run(QStringLiteral("set global %1 = %2").arg(variable, value));
}

QString LimitedMariaDbUser::run(const QString &sql)
{
    // The administrator connection is added on first use and reused under m_conn. Any failure
    // fails the test and returns empty text; otherwise the result is the first column of the first
    // row, or empty when there is none.
    QSqlDatabase c = QSqlDatabase::contains(m_conn) ? QSqlDatabase::database(m_conn)
                                                    : addServerDatabase(QStringLiteral("QMYSQL"), mariadb(), m_conn);
    if (!c.isOpen() && !c.open()) {
        ADD_FAILURE() << "cannot connect as the MariaDB administrator: " << c.lastError().text().toStdString();
        return QString();
    }
    QSqlQuery q(c);
    if (!q.exec(sql)) {
        ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return QString();
    }
    return q.next() ? q.value(0).toString() : QString();
}

}
