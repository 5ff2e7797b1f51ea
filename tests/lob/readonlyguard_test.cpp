// While an export reads, its connection refuses every change; afterwards the
// connection is as it was: it writes again at once (no transaction left
// open), and a transaction the user had open keeps its rows, or the export is
// refused where it could not run without ending that transaction.
#include "LobTestBackends.h"
#include "platform/Exceptions.h"
#include "platform/dac/UniReadOnlyGuard.h"
#include "support/QtPrinters.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

using lobtest::Backend;

class ReadOnlyGuard : public ::testing::TestWithParam<Backend> {
protected:
    QString dir, table, conn;
    std::unique_ptr<TUniConnection> program;

    QString SqliteFile() const
    {
        return QLatin1String(GetParam().label) == QLatin1String("OdbcSqlite")
            ? testenv::serversDir() + "/odbc_sqlite.db"
            : QDir(dir).filePath("t.db");
    }

    void SetUp() override
    {
        dir = testenv::makeTempDir("roguard");
        table = testenv::uniqueName("qvrog");
        conn = testenv::uniqueName("chk");
        program = lobtest::Connect(GetParam(), dir);
        program->ExecSQL("create table " + table + " (n integer)");
    }

    void TearDown() override
    {
        if (program->OwnTransactionOpen())
            program->Rollback();
        program->ExecSQL("drop table " + table);
        QSqlDatabase::removeDatabase(conn);
    }

    // The rows as another connection sees them.
    QString Seen()
    {
        QString out;
        {
            QSqlDatabase db;
            if (testenv::hasServer(GetParam())) {
                db = testenv::checkDatabase(GetParam(), conn);
            } else {
                db = QSqlDatabase::addDatabase("QSQLITE", conn);
                db.setDatabaseName(SqliteFile());
            }
            if (!db.open())
                return "not open: " + db.lastError().text();
            QSqlQuery q(db);
            if (!q.exec("select n from " + table + " order by n"))
                return "unreadable: " + q.lastError().text();
            QStringList rows;
            while (q.next())
                rows << q.value(0).toString();
            out = rows.join(',');
        }
        QSqlDatabase::removeDatabase(conn);
        return out;
    }

    bool Writes(int n)
    {
        try {
            program->ExecSQL(QString("insert into %1 values (%2)").arg(table).arg(n));
            return true;
        } catch (const Exception &) {
            return false;
        }
    }
};

TEST_P(ReadOnlyGuard, RefusesWritesAndLeavesTheConnectionAsItWas)
{
    TReadOnlyGuard guard(program.get());
    guard.Begin();
    EXPECT_FALSE(Writes(1)) << "a write went through";
    guard.End();
    EXPECT_TRUE(Writes(2));
    EXPECT_EQ(Seen(), "2") << "the write after the export is not committed";
    // A second run on the same connection.
    guard.Begin();
    EXPECT_FALSE(Writes(3));
    guard.End();
    EXPECT_TRUE(Writes(4));
    EXPECT_EQ(Seen(), "2,4");
}

TEST_P(ReadOnlyGuard, AnOpenTransactionKeepsItsRows)
{
    const Backend &b = GetParam();
    program->StartTransaction();
    ASSERT_TRUE(Writes(1));
    TReadOnlyGuard guard(program.get());
    // MySQL would commit the open transaction to start a read-only one; the
    // PostgreSQL data source cannot make the open transaction read-only.
    const bool refuses = b.server == 'M' || QLatin1String(b.label) == QLatin1String("OdbcPostgres");
    if (refuses) {
        try {
            guard.Begin();
            FAIL() << "not refused";
        } catch (const Exception &e) {
            EXPECT_TRUE(e.message().contains("transaction is open")) << e.message().toStdString();
        }
    } else {
        guard.Begin();
        EXPECT_FALSE(Writes(2)) << "a write went through";
        guard.End();
    }
    EXPECT_TRUE(Writes(3));
    program->Commit();
    EXPECT_EQ(Seen(), "1,3");
}

INSTANTIATE_TEST_SUITE_P(Kinds, ReadOnlyGuard, ::testing::ValuesIn(lobtest::kBackends),
                         [](const auto &info) { return std::string(info.param.label); });

}
