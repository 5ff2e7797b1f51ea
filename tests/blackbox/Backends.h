#pragma once
// Logon parameters and direct check connections for the black-box runs of the
// built program against each database kind this machine reaches.
#include "support/CmdLineRun.h"
#include "support/TestEnv.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace blackbox {

inline QStringList pgLogon(const QString &password = testenv::postgres().password, int port = testenv::postgres().port)
{
    const auto s = testenv::postgres();
    return {"source_db_type=PostgreSQL", "postgres_server=" + s.host, "postgres_port=" + QString::number(port),
            "postgres_username=" + s.user, "postgres_password=" + password, "postgres_database=" + s.database};
}

inline QStringList myLogon(const QString &user, const QString &password, int port = testenv::mariadb().port)
{
    const auto s = testenv::mariadb();
    return {"source_db_type=Mysql", "mysql_server=" + s.host, "mysql_port=" + QString::number(port),
            "mysql_username=" + user, "mysql_password=" + password, "mysql_database=" + s.database};
}

inline QStringList odbcLogon(const QString &dsn, const QString &password = QStringLiteral("quorvane"))
{
    return {"source_db_type=ODBC", "ODBC_server=" + dsn, "ODBC_username=quorvane", "ODBC_password=" + password};
}

inline QSqlDatabase openServer(const char *driver, const testenv::Server &s, const QString &name)
{
    QSqlDatabase c = QSqlDatabase::addDatabase(driver, name);
    c.setHostName(s.host);
    c.setPort(s.port);
    c.setUserName(s.user);
    c.setPassword(s.password);
    c.setDatabaseName(s.database);
    return c;
}

// A MariaDB user limited to the test database: its logon cannot raise the
// shared server's global max_allowed_packet.
class LimitedMariaDbUser {
public:
    LimitedMariaDbUser() : name(testenv::uniqueName("qvbb")), password("qvbb-pw"), m_conn(testenv::uniqueName("adm"))
    {
        for (const char *host : {"%", "localhost"}) {
            run(QStringLiteral("create user '%1'@'%2' identified by '%3'").arg(name, host, password));
            run(QStringLiteral("grant all privileges on %1.* to '%2'@'%3'").arg(testenv::mariadb().database, name, host));
        }
    }
    ~LimitedMariaDbUser()
    {
        for (const char *host : {"%", "localhost"})
            run(QStringLiteral("drop user '%1'@'%2'").arg(name, host));
        QSqlDatabase::removeDatabase(m_conn);
    }
    QStringList logon() const { return myLogon(name, password); }
    QString name, password;

private:
    void run(const QString &sql)
    {
        QSqlDatabase c = QSqlDatabase::contains(m_conn) ? QSqlDatabase::database(m_conn)
                                                        : openServer("QMYSQL", testenv::mariadb(), m_conn);
        if (!c.isOpen())
            c.open();
        QSqlQuery q(c);
        EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    }
    QString m_conn;
};

}
