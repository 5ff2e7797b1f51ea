// The importer when the database fills up part-way (SQLite's page limit)
// after some batches were committed: the run stops at once, and its stop line
// and counts match the rows that are really in the table (the open batch is
// rolled back; its files are covered by the "from file ... on" part).
#include "lob/ULobImportSession.h"
#include "lob/ULobImporter.h"
#include "platform/dac/UniConnection.h"
#include "platform/dac/UniQuery.h"
#include "support/LiveServers.h"
#include "support/TestEnv.h"
#include "support/TestFiles.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

std::unique_ptr<TUniConnection> OpenSqlite(const QString &file)
{
    auto conn = std::make_unique<TUniConnection>(QStringLiteral("SQLite"));
    conn->SetDatabase(file);
    conn->SpecificOptions().SetValue(QStringLiteral("ForceCreateDatabase"), QStringLiteral("True"));
    conn->Connect();
    return conn;
}

}

TEST(LobImporterFatal, DatabaseFullStopsTheRunAndTheStopLineMatchesTheTable)
{
    const QString dir = testenv::makeTempDir(QStringLiteral("impfull"));
    const QString db = dir + QStringLiteral("/d.db"), folder = dir + QStringLiteral("/files");
    QStringList names;
    for (int i = 1; i <= 60; ++i) {
        names << QStringLiteral("f%1").arg(i, 2, 10, QLatin1Char('0'));
        testenv::writeFile(folder + u'/' + names.last() + QStringLiteral(".bin"),
                           testenv::randomBytes(3000, quint32(i)));
    }
    auto conn = OpenSqlite(db);
    conn->ExecSQL(QStringLiteral("create table t (name varchar(20), content blob)"));
    // Room for about half the files: the statement that would pass it fails with SQLITE_FULL.
    TUniQuery pages(conn.get());
    pages.SetSQL(QStringLiteral("pragma page_count"));
    pages.Open();
    const int used = pages.Fields()[0].AsInteger();
    pages.Close();
    conn->ExecSQL(QStringLiteral("pragma max_page_count = %1").arg(used + 25));

    TLobImportSession task;
    task.Table = QStringLiteral("t");
    task.LobField = QStringLiteral("content");
    task.NameField = QStringLiteral("name");
    task.LoadFolder = folder;
    TLobImporter importer(conn.get());
    importer.SetImportSession(&task);
    importer.CommitRowCount = 7; // several batches commit before the database is full
    importer.CommitIntervalMs = 600000;
    int finished = 0;
    importer.Status().OnFinish = [&finished](TConvertStatus &) { ++finished; };
    EXPECT_FALSE(importer.Execute());
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(importer.Status().ErrorCount, 0);

    const QRegularExpressionMatch m =
        QRegularExpression(
            QStringLiteral(
                R"(^The run stopped: (.+)\. (\d+) records are stored; nothing is stored from file (.+) on\.$)"))
            .match(importer.Status().Message);
    ASSERT_TRUE(m.hasMatch()) << importer.Status().Message.toStdString();
    EXPECT_TRUE(m.captured(1).contains(QStringLiteral("full"))) << m.captured(1).toStdString();
    const int stored = m.captured(2).toInt();
    const qsizetype from = names.indexOf(QFileInfo(m.captured(3)).completeBaseName());
    EXPECT_EQ(importer.Status().ProcessedCount, stored);
    // Nothing failed alone: what is stored is exactly the files before the named one.
    EXPECT_EQ(from, stored);
    EXPECT_GT(stored, 7);
    EXPECT_LT(stored, 60);

    auto other = OpenSqlite(db);
    TUniQuery q(other.get());
    q.SetSQL(QStringLiteral("select name from t"));
    q.Open();
    QSet<QString> inTable;
    for (; !q.Eof(); q.Next())
        inTable << q.Fields()[0].AsString();
    EXPECT_EQ(inTable, QSet<QString>(names.begin(), names.begin() + from));
}

// A batch whose commit the server refuses (a deferred unique key: two files
// of the same name in one batch) is rolled back whole by the server; the run
// stops there instead of reporting that batch's files as stored.
TEST(LobImporterFatal, CommitRefusedByTheServerLosesThatBatchAndStopsTheRun)
{
    auto conn = testenv::connectBackend(QStringLiteral("PostgreSQL"), QStringLiteral("PostgreSQL"), QString());
    const QString table = testenv::uniqueName(QStringLiteral("qv_commitfail"));
    conn->ExecSQL(QStringLiteral("create table %1 (name varchar(20), content bytea, "
                                 "constraint %1_u unique (name) deferrable initially deferred)")
                      .arg(table));
    const QString folder = testenv::makeTempDir(QStringLiteral("commitfail")) + QStringLiteral("/files");
    QStringList names;
    for (int i = 1; i <= 12; ++i) {
        names << QStringLiteral("f%1").arg(i, 2, 10, QLatin1Char('0'));
        testenv::writeFile(folder + u'/' + names.last() + QStringLiteral(".bin"),
                           testenv::randomBytes(100, quint32(i)));
    }
    // Stored under the name f07 as well: the second batch (files 6 to 10) breaks the key at its commit.
    testenv::writeFile(folder + QStringLiteral("/f07.copy.bin"), QByteArray("copy"));

    TLobImportSession task;
    task.Table = table;
    task.LobField = QStringLiteral("content");
    task.NameField = QStringLiteral("name");
    task.LoadFolder = folder;
    TLobImporter importer(conn.get());
    importer.SetImportSession(&task);
    importer.CommitRowCount = 5;
    importer.CommitIntervalMs = 600000;
    EXPECT_FALSE(importer.Execute());
    const QString message = importer.Status().Message;
    // Files in name order: f01 .. f05 | f06, f07, f07.copy, f08, f09 | ...
    EXPECT_TRUE(message.startsWith(QStringLiteral("The run stopped: Can not commit: "))) << message.toStdString();
    EXPECT_TRUE(message.endsWith(QStringLiteral(". 5 records are stored; nothing is stored from file ") + folder
                                 + QStringLiteral("/f06.bin on.")))
        << message.toStdString();
    EXPECT_EQ(importer.Status().ProcessedCount, 5);

    auto other = testenv::connectBackend(QStringLiteral("PostgreSQL"), QStringLiteral("PostgreSQL"), QString());
    TUniQuery q(other.get());
    q.SetSQL(QStringLiteral("select name from ") + table + QStringLiteral(" order by name"));
    q.Open();
    QStringList inTable;
    for (; !q.Eof(); q.Next())
        inTable << q.Fields()[0].AsString();
    q.Close();
    EXPECT_EQ(inTable, names.mid(0, 5));
    other->ExecSQL(QStringLiteral("drop table ") + table);
}
