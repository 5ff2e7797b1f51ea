// The built program run from the command line against the live servers, an
// ODBC data source and a DBF folder: import a folder by a task file, check
// the rows, export them back by another task file, compare byte for byte.
#include "support/CmdLineRun.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace cmdline;

namespace {

struct Target {
    const char *label;
    QStringList logon;    // source_db_type and logon parameters
    QString lobType;      // column type of the LOB column
    QString nameType;     // column type of the name column
    std::function<QSqlDatabase(const QString &connName)> open;  // direct check connection; invalid: none
};

QSqlDatabase openPg(const QString &name)
{
    const auto s = testenv::postgres();
    QSqlDatabase c = QSqlDatabase::addDatabase("QPSQL", name);
    c.setHostName(s.host);
    c.setPort(s.port);
    c.setUserName(s.user);
    c.setPassword(s.password);
    c.setDatabaseName(s.database);
    return c;
}

QSqlDatabase openMy(const QString &name)
{
    const auto s = testenv::mariadb();
    QSqlDatabase c = QSqlDatabase::addDatabase("QMYSQL", name);
    c.setHostName(s.host);
    c.setPort(s.port);
    c.setUserName(s.user);
    c.setPassword(s.password);
    c.setDatabaseName(s.database);
    return c;
}

QStringList pgLogon()
{
    const auto s = testenv::postgres();
    return {"source_db_type=PostgreSQL", "postgres_server=" + s.host, "postgres_port=" + QString::number(s.port),
            "postgres_username=" + s.user, "postgres_password=" + s.password, "postgres_database=" + s.database};
}

// A MariaDB user with rights on the test database only: a logon's
// after-connect work then cannot change the shared server's global settings.
class LimitedMariaDbUser {
public:
    LimitedMariaDbUser() : name(testenv::uniqueName("qvclu")), password("qvclu-pw"), m_conn(testenv::uniqueName("adm"))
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
    QString name, password;

private:
    void run(const QString &sql)
    {
        QSqlDatabase c = QSqlDatabase::contains(m_conn) ? QSqlDatabase::database(m_conn) : openMy(m_conn);
        if (!c.isOpen())
            c.open();
        QSqlQuery q(c);
        EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    }
    QString m_conn;
};

QStringList myLogon(const QString &user, const QString &password)
{
    const auto s = testenv::mariadb();
    return {"source_db_type=Mysql", "mysql_server=" + s.host, "mysql_port=" + QString::number(s.port),
            "mysql_username=" + user, "mysql_password=" + password, "mysql_database=" + s.database};
}

std::vector<Target> targets(const QString &dbfFolder)
{
        return {
            {"PostgreSQL", pgLogon(), "bytea", "varchar(200)", openPg},
            {"MariaDB", {}, "longblob", "varchar(200)", openMy},
            {"ODBC PostgreSQL", {"source_db_type=ODBC", "ODBC_server=" + testenv::odbcPostgresDsn(),
                                 "ODBC_username=quorvane", "ODBC_password=quorvane"},
             "bytea", "varchar(200)", openPg},
            {"ODBC MariaDB", {"source_db_type=ODBC", "ODBC_server=" + testenv::odbcMariaDbDsn(),
                              "ODBC_username=quorvane", "ODBC_password=quorvane"},
             "longblob", "varchar(200)", openMy},
            {"ODBC SQLite", {"source_db_type=ODBC", "ODBC_server=" + testenv::odbcSqliteDsn(),
                             "ODBC_username=quorvane", "ODBC_password=quorvane"},
             "blob", "varchar(200)", {}},
            {"DBF", {"source_db_type=DBF", "dbf_database=" + dbfFolder}, "memo", "char(60)", {}},
        };
    }

// extraExport: one more export task whose select the server cannot count
// (MariaDB refuses a derived table with two columns of one name): the export
// must still read the select to its end.
void run(const Target &t, const QMap<QString, QByteArray> &samples, bool uncountableSelect = false)
{
        const QString dir = testenv::makeTempDir("srv");
        const QString files = dir + "/files", out = dir + "/out", log = dir + "/run.log";
        for (auto it = samples.begin(); it != samples.end(); ++it)
            writeFile(files + "/" + it.key(), it.value());
        QDir().mkpath(out);
        const QString table = testenv::uniqueName("qvcl");

        RunResult r = runSql(t.logon, dir, QStringLiteral("create table %1 (name %2, content %3)").arg(table, t.nameType, t.lobType), log);
        ASSERT_EQ(r.exitCode, 0) << t.label << logLines(log).join('\n').toStdString();

        const QString imp = dir + "/imp.ilt";
        writeIni(imp, {"[Import]", "Table=" + table, "LobField=content", "LoadFolder=" + files, "NameField=name",
                       "IncludeNameExt=0", "ImportType=0", "ExtType=1", "Ext=bin"});
        QFile::remove(log);
        QStringList args = t.logon;
        args << "task=" + imp << "logfile=" + log;
        r = runQuorvane(args);
        const QStringList importLog = logLines(log);
        EXPECT_EQ(r.exitCode, 0) << t.label << importLog.join('\n').toStdString();
        ASSERT_FALSE(importLog.isEmpty()) << t.label;
        EXPECT_EQ(importLog.first(), "[info]\t" + imp);
        EXPECT_TRUE(isSummary(importLog.last(), samples.size())) << t.label << importLog.last().toStdString();

        if (t.open) {
            QSqlDatabase c = t.open(testenv::uniqueName("chk"));
            ASSERT_TRUE(c.open()) << c.lastError().text().toStdString();
            QSqlQuery q(c);
            ASSERT_TRUE(q.exec("select name, content from " + table)) << q.lastError().text().toStdString();
            QMap<QString, QByteArray> rows;
            while (q.next())
                rows[q.value(0).toString() + ".bin"] = q.value(1).toByteArray();
            EXPECT_EQ(rows, samples) << t.label << " keys: " << rows.keys().join("|").toStdString();
            for (auto it = samples.begin(); it != samples.end(); ++it)
                EXPECT_EQ(rows.value(it.key()).size(), it.value().size()) << t.label << " " << it.key().toStdString();
        }

        const QString exp = dir + "/exp.elt";
        writeIni(exp, {"[Export]", "FromType=0", "Table=" + table, "LobField=content", "NameType=0",
                       "NameField=name", "ExtType=1", "Ext=.bin", "UnloadFolder=" + out, "SubFolderCreateType=0"});
        QFile::remove(log);
        args = t.logon;
        args << "task=" + exp << "logfile=" + log;
        r = runQuorvane(args);
        const QStringList exportLog = logLines(log);
        EXPECT_EQ(r.exitCode, 0) << t.label << exportLog.join('\n').toStdString();
        ASSERT_EQ(exportLog.size(), 2) << t.label << exportLog.join('\n').toStdString();
        EXPECT_TRUE(isSummary(exportLog.last(), samples.size())) << t.label << exportLog.last().toStdString();
        // DBF pads character columns: names come back with trailing blanks trimmed by the reader.
        EXPECT_EQ(fileTree(out), samples) << t.label;

        if (uncountableSelect) {
            const QString out2 = dir + "/out2";
            QDir().mkpath(out2);
            const QString exp2 = dir + "/exp2.elt";
            writeIni(exp2, {"[Export]", "FromType=1", "Query=select content, name, name from " + table, "LobField=content",
                            "NameType=0", "NameField=name", "ExtType=1", "Ext=bin", "UnloadFolder=" + out2});
            QFile::remove(log);
            args = t.logon;
            args << "task=" + exp2 << "logfile=" + log;
            r = runQuorvane(args);
            EXPECT_EQ(r.exitCode, 0) << t.label << logLines(log).join('\n').toStdString();
            EXPECT_EQ(fileTree(out2), samples) << t.label << " (select that cannot be counted)";
        }

        if (QString(t.label) != "DBF")
            runSql(t.logon, dir, "drop table " + table, log);
}

const QMap<QString, QByteArray> &binarySamples()
{
    static const QMap<QString, QByteArray> samples = {
        {"a.bin", randomBytes(70000, 1)}, {"b.bin", QByteArray("\x00\x01\x02\xff\r\n", 6)}, {"empty.bin", QByteArray()}};
    return samples;
}

Target target(const char *label)
{
    for (const Target &t : targets(testenv::makeTempDir("dbf")))
        if (QString(t.label) == label)
            return t;
    return {};
}

}

TEST(ServerRun, PostgreSQL) { run(target("PostgreSQL"), binarySamples()); }
TEST(ServerRun, MariaDB)
{
    const LimitedMariaDbUser user;
    Target t = target("MariaDB");
    t.logon = myLogon(user.name, user.password);
    run(t, binarySamples(), true);
}
TEST(ServerRun, OdbcPostgreSQL) { run(target("ODBC PostgreSQL"), binarySamples()); }
// Text names through the MariaDB ODBC driver once arrived with a trailing NUL.
TEST(ServerRun, OdbcMariaDB) { run(target("ODBC MariaDB"), binarySamples()); }
TEST(ServerRun, OdbcSqlite) { run(target("ODBC SQLite"), binarySamples()); }
// DBF memo fields hold text.
TEST(ServerRun, Dbf) { run(target("DBF"), {{"t1.bin", "first memo\r\nline two"}, {"t2.bin", QByteArray(5000, 'x')}}); }
