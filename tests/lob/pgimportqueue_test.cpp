// The PostgreSQL importer queues its rows in chunks under a savepoint: a row
// that fails anywhere in a chunk must fail alone, its neighbours stored once,
// and a lost connection must end the run with the lost batch known.
#include "lob/LobTestBackends.h"
#include "lob/ULobImportSession.h"
#include "lob/ULobImporter.h"
#include "lob/ULogConvertOutputer.h"
#include "lob/UPgLobStatement.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QMap>
#include <functional>

using namespace lobtest;

namespace {

// Log outputer that keeps each error's ErrorLog text, sums up the finish as
// total/processed/errors, and hands each progress step to an optional hook used to act in mid-run.
class TWatchingOutputer : public TLogConvertOutputer {
public:
    QStringList errors;
    QString finish;
    std::function<void(TConvertStatus &)> onProgress;
    void ConvertError(TConvertStatus &s) override { errors << s.ErrorLog; }
    void ConvertFinish(TConvertStatus &s) override
    {
        finish = QStringLiteral("%1/%2/%3").arg(s.TotalCount).arg(s.ProcessedCount).arg(s.ErrorCount);
    }
    void ConvertProgress(TConvertStatus &s) override
    {
        if (onProgress)
            onProgress(s);
    }
};

// 300 files fill four chunks of 64 rows plus a partial fifth one of 44 rows.
constexpr int kFiles = 300;

class PgImportQueue : public ::testing::Test {
protected:
    // Each test gets its own folder and a unique table name; the SQL used in these tests (bytea,
    // pg_backend_pid) needs the PostgreSQL backend.
    void SetUp() override
    {
        m_dir = testenv::makeTempDir(QStringLiteral("pgq"));
        m_conn = Connect(kBackends[1], m_dir);
        m_table = testenv::uniqueName(QStringLiteral("pgq"));
    }
    void TearDown() override
    {
        // The drop goes through a new connection because the test's own connection may have been
        // terminated.
        auto other = Connect(kBackends[1], m_dir);
        other->ExecSQL(QStringLiteral("drop table if exists ") + m_table);
    }
    QString File(int id) const
    {
        // Ids are zero-padded to three digits, e.g. 7 gives 007.bin, and native separators match
        // the path form the importer reports.
        return QDir::toNativeSeparators(m_dir + QStringLiteral("/in/%1.bin").arg(id, 3, 10, QChar(u'0')));
    }
    // id -> data, read on a fresh connection so only committed rows show.
    QMap<int, QByteArray> Rows() const
    {
        auto other = Connect(kBackends[1], m_dir);
        TUniQuery q(other.get());
        q.SetSQL(QStringLiteral("select id, data from ") + m_table);
        q.Open();
        QMap<int, QByteArray> rows;
        for (; !q.Eof(); q.Next())
            rows.insert(q.Fields()[0].AsInteger(),
                        q.Fields()[1].IsNull() ? QByteArray("<null>") : q.Fields()[1].AsBytes());
        return rows;
    }
    void Fill(TLobImportSession &task, int importType) const
    {
        task.Table = m_table;
        task.LobField = QStringLiteral("data");
        task.NameField = QStringLiteral("id");
        task.LoadFolder = m_dir + QStringLiteral("/in");
        task.ImportType = importType;
    }

    QString m_dir;
    std::unique_ptr<TUniConnection> m_conn;
    QString m_table;
};

// Good rows are 60 to 66 bytes, seeded by id, e.g. id 65 gives 60 + 2 = 62; a bad row is always 77
// bytes, the length the update check refuses.
QByteArray Content(int id, bool bad)
{
    return RandomBytes(bad ? 77 : 60 + id % 7, quint32(id));
}

}

TEST_F(PgImportQueue, FailingRowsAnywhereInTheChunksFailAloneAndTheRestIsStoredOnce)
{
    static_assert(TPgLobStatement::kChunkRows == 64, "the bad rows sit at chunk edges of 64 rows");
    // First and last row, both sides of a chunk edge, two in a row, the last of all.
    const QList<int> bad = {0, 63, 64, 65, 130, 299};
    for (int id = 0; id < kFiles; ++id)
        WriteFile(m_dir + QStringLiteral("/in/%1.bin").arg(id, 3, 10, QChar(u'0')), Content(id, bad.contains(id)));
    struct Case {
        const char *label;
        int importType;
        const char *setup; // %1: the table
    } cases[] = {
        // Insert: the bad rows' keys are taken already.
        {"insert", 0,
         "create table %1 (id integer primary key, data bytea);"
         "insert into %1 (id) select unnest(array[0, 63, 64, 65, 130, 299])"},
        // Update: every key is there, the bad rows break a check.
        {"update", 1,
         "create table %1 (id integer primary key, data bytea check (octet_length(data) <> 77));"
         "insert into %1 (id) select generate_series(0, 299)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Each case starts from a new table, so the insert case and the update case never see each
        // other's rows.
        m_conn->ExecSQL(QStringLiteral("drop table if exists ") + m_table);
        for (const QString &sql : QString::fromLatin1(c.setup).arg(m_table).split(u';'))
            m_conn->ExecSQL(sql);
        TLobImportSession task;
        Fill(task, c.importType);
        TLobImporter importer(m_conn.get());
        importer.SetImportSession(&task);
        importer.CommitRowCount = 100; // commits between the chunks, with rows in flight
        // A one-minute interval keeps timed commits out of the run, so only the row count decides
        // them.
        importer.CommitIntervalMs = 60000;
        TWatchingOutputer out;
        out.SetConvertStatus(&importer.Status());
        out.Prepare();
        ASSERT_TRUE(importer.Execute());

        // 300 files, 294 stored and 6 failed: each bad row fails alone, and its neighbours in the
        // chunk still land.
        EXPECT_EQ(out.finish, QStringLiteral("300/294/6"));
        ASSERT_EQ(out.errors.size(), bad.size());
        for (int i = 0; i < bad.size(); ++i)
            EXPECT_TRUE(out.errors[i].startsWith(File(bad[i]) + QStringLiteral("\r\n"))) << out.errors[i].toStdString();
        EXPECT_EQ(importer.CommittedRows(), 294);
        // A completed run leaves no files in flight.
        EXPECT_TRUE(importer.UncommittedFiles().isEmpty());
        const QMap<int, QByteArray> rows = Rows();
        EXPECT_EQ(rows.size(), kFiles);
        // All 300 ids exist: bad rows keep the null data from setup, and each good row holds
        // exactly its own content.
        for (int id = 0; id < kFiles; ++id)
            EXPECT_EQ(rows.value(id), bad.contains(id) ? QByteArray("<null>") : Content(id, false)) << id;
    }
}

TEST_F(PgImportQueue, ALostConnectionEndsTheRunAndTheBatchItTookBackIsKnown)
{
    for (int id = 0; id < kFiles; ++id)
        WriteFile(m_dir + QStringLiteral("/in/%1.bin").arg(id, 3, 10, QChar(u'0')), Content(id, false));
    m_conn->ExecSQL(QStringLiteral("create table %1 (id integer primary key, data bytea)").arg(m_table));
    // Backend process id of the importer's connection, so that the second connection can terminate
    // it.
    TUniQuery pid(m_conn.get());
    pid.SetSQL(QStringLiteral("select pg_backend_pid()"));
    pid.Open();
    const int backend = pid.Fields()[0].AsInteger();
    pid.Close();
    auto killer = Connect(kBackends[1], m_dir);

    TLobImportSession task;
    Fill(task, 0);
    TLobImporter importer(m_conn.get());
    importer.SetImportSession(&task);
    importer.CommitRowCount = 100;
    importer.CommitIntervalMs = 60000;
    TWatchingOutputer out;
    // At 150 processed rows the importer's backend is ended; commits fall every 100 rows, so the
    // rows after 100 are lost.
    out.onProgress = [&](TConvertStatus &s) {
        if (s.ProcessedCount == 150)
            killer->ExecSQL(QStringLiteral("select pg_terminate_backend(%1, 5000)").arg(backend));
    };
    out.SetConvertStatus(&importer.Status());
    out.Prepare();
    // The run stops with one line that says what is stored and from which file on nothing is.
    EXPECT_FALSE(importer.Execute());
    EXPECT_TRUE(importer.Status().Message.startsWith(QStringLiteral("The run stopped: ")))
        << importer.Status().Message.toStdString();
    EXPECT_TRUE(importer.Status().Message.endsWith(
        QStringLiteral(". 100 records are stored; nothing is stored from file ") + File(100) + QStringLiteral(" on.")))
        << importer.Status().Message.toStdString();
    // ProcessedCount drops back to the 100 committed rows, not the 150 counted when the connection
    // was killed.
    EXPECT_EQ(importer.Status().ProcessedCount, 100);

    EXPECT_EQ(importer.CommittedRows(), 100);
    // The lost files run in order from file 100, and they include at least the 50 processed after
    // the last commit.
    const QStringList lost = importer.UncommittedFiles();
    ASSERT_GE(lost.size(), 50);
    for (int i = 0; i < lost.size(); ++i)
        EXPECT_EQ(lost[i], File(100 + i));
    // Only the committed rows remain on the server.
    EXPECT_EQ(Rows().size(), 100);
}

TEST_F(PgImportQueue, ARowATriggerDropsIsAnErrorNotAStoredFile)
{
    for (int id = 0; id < 150; ++id)
        WriteFile(m_dir + QStringLiteral("/in/%1.bin").arg(id, 3, 10, QChar(u'0')), Content(id, false));
    // Every fiftieth row vanishes without an error: the server reports 0 rows.
    m_conn->ExecSQL(QStringLiteral("create table %1 (id integer primary key, data bytea)").arg(m_table));
    // Among ids 0 to 149 the trigger drops 7, 57 and 107 (id mod 50 = 7) and raises no error.
    m_conn->ExecSQL(QStringLiteral("create function %1_skip() returns trigger language plpgsql as "
                                   "$$ begin if mod(new.id, 50) = 7 then return null; end if; return new; end $$")
                        .arg(m_table));
    m_conn->ExecSQL(
        QStringLiteral("create trigger %1_t before insert on %1 for each row execute function %1_skip()").arg(m_table));
    TLobImportSession task;
    Fill(task, 0);
    TLobImporter importer(m_conn.get());
    importer.SetImportSession(&task);
    TWatchingOutputer out;
    out.SetConvertStatus(&importer.Status());
    out.Prepare();
    // Execute still returns true, because a dropped row is an item error, not a failed run.
    ASSERT_TRUE(importer.Execute());
    // Dropping the table does not drop this function, so it is dropped here, and cascade takes its
    // trigger with it.
    m_conn->ExecSQL(QStringLiteral("drop function %1_skip() cascade").arg(m_table));

    EXPECT_EQ(out.finish, QStringLiteral("150/147/3"));
    ASSERT_EQ(out.errors.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(out.errors[i], File(7 + 50 * i) + QStringLiteral("\r\nThe row was not inserted."))
            << out.errors[i].toStdString();
    EXPECT_EQ(importer.CommittedRows(), 147);
    EXPECT_EQ(Rows().size(), 147);
}
