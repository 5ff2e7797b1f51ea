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
#include "support/TestBackends.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace cmdline;

namespace {

using testenv::Backend;

QString quoted(const QString &name, QChar q)
{
    QString inner = name;
    inner.replace(q, QString(2, q));
    return q + inner + q;
}

// A table "qv t-'x\"<unique>" with the columns "file name-'n\"" and
// "the-content `'c\"", three rows (one value NULL), made over a direct
// connection.
class QuotedNames : public ::testing::TestWithParam<Backend> {
protected:
    QString dir, table;
    const QString nameCol = QStringLiteral("file name-'n\"");
    const QString lobCol = QStringLiteral("the-content `'c\"");
    QMap<QString, QByteArray> values; // name -> value, NULL left out
    QString conn;
    std::unique_ptr<testenv::LimitedMariaDbUser> my;

    QStringList logon() const { return testenv::cmdLogon(GetParam(), QString(), my.get()); }

    void SetUp() override
    {
        const Backend &s = GetParam();
        if (QLatin1String(s.label) == QLatin1String("MariaDB"))
            my = std::make_unique<testenv::LimitedMariaDbUser>();
        dir = testenv::makeTempDir("odbcnames");
        table = "qv t-'x\"" + testenv::uniqueName("n");
        conn = testenv::uniqueName("chk");
        QSqlDatabase db = testenv::checkDatabase(s, conn);
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery q(db);
        ASSERT_TRUE(
            q.exec(QStringLiteral("create table %1 (id integer, %2 varchar(100), %3 %4)")
                       .arg(quoted(table, QChar::fromLatin1(s.quote)), quoted(nameCol, QChar::fromLatin1(s.quote)),
                            quoted(lobCol, QChar::fromLatin1(s.quote)), QString::fromLatin1(s.blobType))))
            << q.lastError().text().toStdString();
        values = {{"one", QByteArray("\x00first\r\n", 8)}, {"three", testenv::randomBytes(30000, 7)}};
        const QList<std::pair<QString, QVariant>> rows = {
            {"one", values["one"]}, {"two", QVariant(QMetaType(QMetaType::QByteArray))}, {"three", values["three"]}};
        ASSERT_TRUE(
            q.prepare(QStringLiteral("insert into %1 values (?, ?, ?)").arg(quoted(table, QChar::fromLatin1(s.quote)))))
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
            QSqlQuery(db).exec("drop table " + quoted(table, QChar::fromLatin1(GetParam().quote)));
        }
        QSqlDatabase::removeDatabase(conn);
    }
};

}

// The program run from the command line: select built from the table
// settings, then a condition on a quoted column.
TEST_P(QuotedNames, ExportWritesEveryValueUnderItsName)
{
    const Backend &s = GetParam();
    const QString out = dir + "/out", log = dir + "/run.log";
    QDir().mkpath(out);
    const QString task = dir + "/exp.elt";
    writeIni(task,
             {"[Export]", "FromType=0", "Table=" + table, "LobField=" + lobCol, "NameType=0", "NameField=" + nameCol,
              "ExtType=1", "Ext=bin", "UnloadFolder=" + out,
              "Where=" + quoted(lobCol, QChar::fromLatin1(s.quote)) + " is not null", "SubFolderCreateType=0"});
    const RunResult r = runTask(logon(), task, log);
    const QStringList lines = logLines(log);
    EXPECT_EQ(r.exitCode, 0) << lines.join('\n').toStdString();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(isSummary(lines.last(), 2)) << lines.join('\n').toStdString();
    EXPECT_EQ(fileTree(out), (QMap<QString, QByteArray>{{"one.bin", values["one"]}, {"three.bin", values["three"]}}));
}

// The merger on the program's own logon.
TEST_P(QuotedNames, MergeWritesTheColumnsValues)
{
    const Backend &s = GetParam();
    TVarnell *app = TQuorvane::Instance();
    auto *factory = dynamic_cast<TMultipleProxyDBObjectFactory *>(app->DBObjectFactory.get());
    ASSERT_NE(factory, nullptr);
    factory->SetDBType(QString::fromLatin1(s.dbType));
    ASSERT_TRUE(factory->GetDBLogon()->LogonFromParams(logon()));

    const QString target = dir + "/merged.bin";
    TLobMerger m(factory->GetConnection());
    m.SetTable(table);
    m.SetLobField(lobCol);
    m.SetWhere("id > 0 order by id");
    m.SetTargetFile(target);
    EXPECT_TRUE(m.Execute());
    EXPECT_EQ(m.Status().ErrorCount, 0);
    EXPECT_EQ(m.Status().ProcessedCount, 3);
    EXPECT_EQ(readFile(target), values["one"] + "\r\n" + values["three"] + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(Sources, QuotedNames,
                         ::testing::ValuesIn(testenv::backends({"OdbcMariaDB", "OdbcPostgres", "MariaDB",
                                                                "PostgreSQL"})),
                         [](const auto &info) { return std::string(info.param.label); });
