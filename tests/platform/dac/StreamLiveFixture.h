#pragma once
// Shared fixture for forward-only selects that stream their rows: other
// statements in the middle of reading and closing a half-read query must lose
// nothing and leave the connection usable, whatever the server.
#include "platform/dac/UniQuery.h"
#include "support/LiveServers.h"
#include "support/QtPrinters.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <memory>

inline QByteArray bytesWithZeros(qsizetype size, int seed)
{
    QByteArray b(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        b[i] = char((i * 31 + seed * 7) % 256);
    b[0] = 0;
    b[size - 1] = 0;
    return b;
}

class StreamLiveTest : public ::testing::Test {
protected:
    // createSimple: "create table %1 (id ..., b <blob>, t <text>)" in the server's dialect.
    StreamLiveTest(QString provider, testenv::Server server, QString tablePrefix, QString createSimple)
        : m_provider(std::move(provider)), m_server(std::move(server)), m_prefix(std::move(tablePrefix)),
          m_createSimple(std::move(createSimple))
    {
    }
    void SetUp() override
    {
        conn = std::make_unique<TUniConnection>(m_provider);
        testenv::useServer(*conn, m_server);
        conn->Connect();
        table = testenv::uniqueName(m_prefix);
    }
    void TearDown() override
    {
        if (conn && conn->Connected())
            conn->ExecSQL(QStringLiteral("drop table if exists %1").arg(table));
    }
    // id, a blob and a text column, rows 1..n with values that tell the row.
    void fillSimple(int rows, qsizetype blobSize)
    {
        conn->ExecSQL(m_createSimple.arg(table));
        TUniQuery ins(conn.get());
        ins.SetSQL(QStringLiteral("insert into %1 (id, b, t) values (:id, :b, :t)").arg(table));
        for (int i = 1; i <= rows; ++i) {
            ins.ParamByName(QStringLiteral("id")).SetAsInteger(i);
            ins.ParamByName(QStringLiteral("b")).SetAsBlob(bytesWithZeros(blobSize, i));
            ins.ParamByName(QStringLiteral("t")).SetAsMemo(QStringLiteral("Zeile %1 – ü").arg(i));
            ins.ExecSQL();
        }
    }
    void expectRow(TUniQuery &q, int id, qsizetype blobSize)
    {
        ASSERT_FALSE(q.Eof()) << "row " << id;
        EXPECT_EQ(q.Fields()[0].AsInteger(), id);
        EXPECT_TRUE(q.Fields()[1].AsBytes() == bytesWithZeros(blobSize, id)) << "row " << id;
        EXPECT_EQ(q.Fields()[2].AsString(), QStringLiteral("Zeile %1 – ü").arg(id));
    }

    // The select read streamed (forward-only) and buffered: the same fields
    // (name, type, size, native type, required), no count ahead when
    // streamed, and the same rows value by value (null, type, value, bytes, text).
    void checkStreamedMatchesBuffered(const QString &sql, int expectedRows)
    {
        TUniQuery buffered(conn.get());
        buffered.SetSQL(sql);
        buffered.Open();
        TUniQuery streamed(conn.get());
        streamed.SetUniDirectional(true);
        streamed.SetSQL(sql);
        streamed.Open();
        EXPECT_EQ(streamed.RecordCount(), -1);
        ASSERT_EQ(streamed.FieldCount(), buffered.FieldCount());
        for (int i = 0; i < buffered.FieldCount(); ++i) {
            const TUniField &a = buffered.Fields()[i];
            const TUniField &b = streamed.Fields()[i];
            SCOPED_TRACE(a.FieldName().toStdString());
            EXPECT_EQ(b.FieldName(), a.FieldName());
            EXPECT_EQ(FieldTypeName(b.DataType()), FieldTypeName(a.DataType()));
            EXPECT_EQ(b.Size(), a.Size());
            EXPECT_EQ(b.NativeType(), a.NativeType());
            EXPECT_EQ(b.NativeTypeName(), a.NativeTypeName());
            EXPECT_EQ(b.Required(), a.Required());
        }
        int rows = 0;
        while (!buffered.Eof()) {
            ASSERT_FALSE(streamed.Eof());
            ++rows;
            for (int i = 0; i < buffered.FieldCount(); ++i) {
                const QVariant &a = buffered.Fields()[i].Value();
                const QVariant &b = streamed.Fields()[i].Value();
                SCOPED_TRACE(QStringLiteral("row %1 %2").arg(rows).arg(buffered.Fields()[i].FieldName()).toStdString());
                EXPECT_EQ(b.isNull(), a.isNull());
                EXPECT_EQ(b.typeId(), a.typeId());
                EXPECT_TRUE(b == a) << b.toString().toStdString() << " vs " << a.toString().toStdString();
                EXPECT_TRUE(streamed.Fields()[i].AsBytes() == buffered.Fields()[i].AsBytes());
                EXPECT_EQ(streamed.Fields()[i].AsString(), buffered.Fields()[i].AsString());
            }
            buffered.Next();
            streamed.Next();
        }
        EXPECT_TRUE(streamed.Eof());
        EXPECT_EQ(rows, expectedRows);
    }

    void checkOtherStatementsMidwayKeepTheUnreadRows()
    {
        fillSimple(6, 200000);
        TUniQuery reader(conn.get());
        reader.SetUniDirectional(true);
        reader.SetSQL(QStringLiteral("select id, b, t from %1 order by id").arg(table));
        reader.Open();
        expectRow(reader, 1, 200000);
        reader.Next();
        expectRow(reader, 2, 200000);

        // A statement on the connection, a prepared statement with parameters and
        // a second streamed select, all while the first result is unread.
        EXPECT_EQ(conn->ExecSQL(QStringLiteral("update %1 set t = 'changed' where id = 6").arg(table)), 1);
        TUniQuery param(conn.get());
        param.SetSQL(QStringLiteral("select count(*) from %1 where id > :n").arg(table));
        param.ParamByName(QStringLiteral("n")).SetAsInteger(3);
        param.Open();
        EXPECT_EQ(param.Fields()[0].AsInteger(), 3);
        TUniQuery second(conn.get());
        second.SetUniDirectional(true);
        second.SetSQL(QStringLiteral("select id, b, t from %1 where id >= 5 order by id").arg(table));
        second.Open();
        expectRow(second, 5, 200000);
        EXPECT_FALSE(conn->ServerVersion().isEmpty()); // reads the rest of `second` first

        for (int id = 3; id <= 5; ++id) {
            reader.Next();
            expectRow(reader, id, 200000);
        }
        reader.Next();
        ASSERT_FALSE(reader.Eof());
        EXPECT_EQ(reader.Fields()[0].AsInteger(), 6);
        // Read before the update ran: the old value.
        EXPECT_EQ(reader.Fields()[2].AsString(), QStringLiteral("Zeile 6 – ü"));
        reader.Next();
        EXPECT_TRUE(reader.Eof());

        second.Next();
        ASSERT_FALSE(second.Eof());
        EXPECT_EQ(second.Fields()[2].AsString(), QStringLiteral("changed"));
        second.Next();
        EXPECT_TRUE(second.Eof());
    }

    void checkClosingHalfReadLeavesTheConnectionUsable()
    {
        fillSimple(12, 1024 * 1024);
        const QString sql = QStringLiteral("select id, b, t from %1 order by id").arg(table);
        {
            TUniQuery q(conn.get());
            q.SetUniDirectional(true);
            q.SetSQL(sql);
            q.Open();
            expectRow(q, 1, 1024 * 1024);
            q.Close();
            EXPECT_FALSE(q.Active());
            // Re-opening the same query starts from the first row again.
            q.Open();
            expectRow(q, 1, 1024 * 1024);
            q.Next();
            expectRow(q, 2, 1024 * 1024);
        } // destroyed half read
        EXPECT_EQ(conn->ExecSQL(QStringLiteral("delete from %1 where id = 12").arg(table)), 1);

        // Transactions and a failing statement after a half-read stream.
        TUniQuery q(conn.get());
        q.SetUniDirectional(true);
        q.SetSQL(sql);
        q.Open();
        conn->StartTransaction();
        conn->ExecSQL(QStringLiteral("delete from %1 where id = 11").arg(table));
        conn->Rollback();
        q.Close();
        TUniQuery bad(conn.get());
        bad.SetUniDirectional(true);
        bad.SetSQL(QStringLiteral("select nosuchcolumn from %1").arg(table));
        try {
            bad.Open();
            ADD_FAILURE() << "a select of a missing column opened";
        } catch (const EDatabaseError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("nosuchcolumn"))) << e.message().toStdString();
        }

        TUniQuery count(conn.get());
        count.SetUniDirectional(true);
        count.SetSQL(QStringLiteral("select count(*), max(id) from %1").arg(table));
        count.Open();
        EXPECT_EQ(count.Fields()[0].AsInteger(), 11);
        EXPECT_EQ(count.Fields()[1].AsInteger(), 11);

        // Disconnecting with a streamed result open, then reading again.
        q.Open();
        expectRow(q, 1, 1024 * 1024);
        conn->Disconnect();
        EXPECT_FALSE(q.Active());
        conn->Connect();
        q.Open();
        int rows = 0;
        while (!q.Eof()) {
            expectRow(q, ++rows, 1024 * 1024);
            q.Next();
        }
        EXPECT_EQ(rows, 11);
    }

    std::unique_ptr<TUniConnection> conn;
    QString table;

private:
    QString m_provider;
    testenv::Server m_server;
    QString m_prefix;
    QString m_createSimple;
};
