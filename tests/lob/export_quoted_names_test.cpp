// Export and merge through the ODBC data sources of MariaDB and PostgreSQL
// (and their own drivers) with table and column names that need quoting:
// blanks, "-" and quote characters. The data source's own quote character
// must be used (a MariaDB data source reads "..." as a text literal).
#include "db/UDBLogon.h"
#include "db/UDBObjectFactory.h"
#include "lob/ULobMerger.h"
#include "lob/UQuorvane.h"
#include "support/CmdLineRun.h"
#include "support/LiveServers.h"
#include "support/QtPrinters.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace cmdline;

namespace {

struct Source {
    const char *label;
    const char *dbType;      // the program's database type
    const char *checkDriver; // Qt driver of the check connection
    testenv::Server (*server)();
    QStringList (*logon)();  // the program's logon parameters
    const char *lobType;
    QChar quote; // the server's own identifier quote
};

QStringList OdbcMy() { return testenv::odbcLogon(testenv::odbcMariaDbDsn()); }
QStringList OdbcPg() { return testenv::odbcLogon(testenv::odbcPostgresDsn()); }
QStringList My() { return testenv::myLogon(testenv::mariadb().user, testenv::mariadb().password); }
QStringList Pg() { return testenv::pgLogon(); }

const Source kSources[] = {
    {"OdbcMariaDB", "ODBC", "QMYSQL", testenv::mariadb, OdbcMy, "longblob", u'`'},
    {"OdbcPostgreSQL", "ODBC", "QPSQL", testenv::postgres, OdbcPg, "bytea", u'"'},
    {"MariaDB", "Mysql", "QMYSQL", testenv::mariadb, My, "longblob", u'`'},
    {"PostgreSQL", "PostgreSQL", "QPSQL", testenv::postgres, Pg, "bytea", u'"'},
};

void PrintTo(const Source &s, std::ostream *os) { *os << s.label; }

QString quoted(const QString &name, QChar q)
{
    QString inner = name;
    inner.replace(q, QString(2, q));
    return q + inner + q;
}

// A table "qv t-'x\"<unique>" with the columns "file name-'n\"" and
// "the-content `'c\"", three rows (one value NULL), made over a direct
// connection.
class QuotedNames : public ::testing::TestWithParam<Source> {
protected:
    QString dir, table;
    const QString nameCol = QStringLiteral("file name-'n\"");
    const QString lobCol = QStringLiteral("the-content `'c\"");
    QMap<QString, QByteArray> values; // name -> value, NULL left out
    QString conn;

    void SetUp() override
    {
        const Source &s = GetParam();
        dir = testenv::makeTempDir("odbcnames");
        table = "qv t-'x\"" + testenv::uniqueName("n");
        conn = testenv::uniqueName("chk");
        QSqlDatabase db = testenv::addServerDatabase(s.checkDriver, s.server(), conn);
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("create table %1 (id integer, %2 varchar(100), %3 %4)")
                               .arg(quoted(table, s.quote), quoted(nameCol, s.quote), quoted(lobCol, s.quote), s.lobType)))
            << q.lastError().text().toStdString();
        values = {{"one", QByteArray("\x00first\r\n", 8)}, {"three", testenv::randomBytes(30000, 7)}};
        const QList<std::pair<QString, QVariant>> rows = {
            {"one", values["one"]}, {"two", QVariant(QMetaType(QMetaType::QByteArray))}, {"three", values["three"]}};
        ASSERT_TRUE(q.prepare(QStringLiteral("insert into %1 values (?, ?, ?)")
                                  .arg(quoted(table, s.quote))))
            << q.lastError().text().toStdString();
        int id = 0;
        for (const auto &[name, value] : rows) {
            q.addBindValue(++id);
            q.addBindValue(name);
            q.addBindValue(value);
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
    }

    void TearDown() override
    {
        {
            QSqlDatabase db = QSqlDatabase::database(conn);
            QSqlQuery(db).exec("drop table " + quoted(table, GetParam().quote));
        }
        QSqlDatabase::removeDatabase(conn);
    }
};

}

// The program run from the command line: select built from the table
// settings, then a condition on a quoted column.
TEST_P(QuotedNames, ExportWritesEveryValueUnderItsName)
{
    const Source &s = GetParam();
    const QString out = dir + "/out", log = dir + "/run.log";
    QDir().mkpath(out);
    const QString task = dir + "/exp.elt";
    writeIni(task, {"[Export]", "FromType=0", "Table=" + table, "LobField=" + lobCol, "NameType=0",
                    "NameField=" + nameCol, "ExtType=1", "Ext=bin", "UnloadFolder=" + out,
                    "Where=" + quoted(lobCol, s.quote) + " is not null", "SubFolderCreateType=0"});
    const RunResult r = runTask(s.logon(), task, log);
    const QStringList lines = logLines(log);
    EXPECT_EQ(r.exitCode, 0) << lines.join('\n').toStdString();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(isSummary(lines.last(), 2)) << lines.join('\n').toStdString();
    EXPECT_EQ(fileTree(out), (QMap<QString, QByteArray>{{"one.bin", values["one"]}, {"three.bin", values["three"]}}));
}

// The merger on the program's own logon.
TEST_P(QuotedNames, MergeWritesTheColumnsValues)
{
    const Source &s = GetParam();
    TVarnell *app = TQuorvane::Instance();
    auto *factory = dynamic_cast<TMultipleProxyDBObjectFactory *>(app->DBObjectFactory.get());
    ASSERT_NE(factory, nullptr);
    factory->SetDBType(s.dbType);
    ASSERT_TRUE(factory->GetDBLogon()->LogonFromParams(s.logon()));

    const QString target = dir + "/merged.bin";
    TLobMerger m;
    m.SetTable(table);
    m.SetLobField(lobCol);
    m.SetWhere("id > 0 order by id");
    m.SetTargetFile(target);
    EXPECT_TRUE(m.Execute());
    EXPECT_EQ(m.Status().ErrorCount, 0);
    EXPECT_EQ(m.Status().ProcessedCount, 3);
    EXPECT_EQ(readFile(target), values["one"] + "\r\n" + values["three"] + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(Sources, QuotedNames, ::testing::ValuesIn(kSources),
                         [](const auto &info) { return std::string(info.param.label); });
