// Forward-only selects on PostgreSQL read their rows one at a time from
// libpq: values and field types must match the buffered path, and other
// statements on the connection must not lose rows.
#include "platform/dac/UniQuery.h"
#include "support/QtPrinters.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

std::unique_ptr<TUniConnection> connectPostgres()
{
    const testenv::Server s = testenv::postgres();
    auto c = std::make_unique<TUniConnection>(QStringLiteral("PostgreSQL"));
    c->SetServer(s.host);
    c->SetPort(s.port);
    c->SetUsername(s.user);
    c->SetPassword(s.password);
    c->SetDatabase(s.database);
    c->Connect();
    return c;
}

QByteArray bytesWithZeros(qsizetype size, int seed)
{
    QByteArray b(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        b[i] = char((i * 31 + seed * 7) % 256);
    b[0] = 0;
    b[size - 1] = 0;
    return b;
}

class PgStream : public ::testing::Test {
protected:
    void SetUp() override
    {
        conn = connectPostgres();
        table = testenv::uniqueName(QStringLiteral("pgstream"));
    }
    void TearDown() override
    {
        if (conn && conn->Connected())
            conn->ExecSQL(QStringLiteral("drop table if exists %1").arg(table));
    }
    // id, a blob and a text column, rows 1..n with values that tell the row.
    void fillSimple(int rows, qsizetype blobSize)
    {
        conn->ExecSQL(QStringLiteral("create table %1 (id int not null primary key, b bytea, t text)").arg(table));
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
    std::unique_ptr<TUniConnection> conn;
    QString table;
};

} // namespace

TEST_F(PgStream, ValuesAndFieldTypesMatchTheBufferedRead)
{
    conn->ExecSQL(QStringLiteral(
        "create table %1 (id int not null primary key, b bytea, t text, vc varchar(40), c char(3), si smallint, "
        "big bigint, dc numeric(20,6), db double precision, fl real, d date, ts timestamp, tz timestamptz, "
        "tm time, bo boolean, u uuid, js json, o oid, iv interval, x xid, cd cid, rp regproc)").arg(table));
    const QString bom = QString(QChar(0xFEFF));
    TUniQuery ins(conn.get());
    ins.SetSQL(QStringLiteral("insert into %1 values (:id, :b, :t, :vc, :c, :si, :big, cast(:dc as numeric), :db, :fl, "
                              ":d, cast(:ts as timestamp), cast(:tz as timestamptz), cast(:tm as time), :bo, "
                              "cast(:u as uuid), cast(:js as json), 4000000000, interval '1 day 02:00', '3000000000', '7', 'now')").arg(table));
    ins.ParamByName(QStringLiteral("id")).SetAsInteger(1);
    ins.ParamByName(QStringLiteral("b")).SetAsBlob(bytesWithZeros(300000, 1));
    ins.ParamByName(QStringLiteral("t")).SetAsMemo(bom + QString::fromUtf8("Grüße 日本語 😀\r\nx\\y"));
    ins.ParamByName(QStringLiteral("vc")).SetAsString(bom + QString::fromUtf8("Köln"));
    ins.ParamByName(QStringLiteral("c")).SetAsString(QStringLiteral("ab"));
    ins.ParamByName(QStringLiteral("si")).SetAsInteger(-30000);
    ins.ParamByName(QStringLiteral("big")).SetAsLargeInt(-9000000000000000000LL);
    ins.ParamByName(QStringLiteral("dc")).SetValue(QStringLiteral("12345678901234.123456"));
    ins.ParamByName(QStringLiteral("db")).SetAsFloat(3.25);
    ins.ParamByName(QStringLiteral("fl")).SetAsFloat(1.5);
    ins.ParamByName(QStringLiteral("d")).SetAsDate(QDate(2024, 2, 29));
    ins.ParamByName(QStringLiteral("ts")).SetValue(QStringLiteral("2023-12-31 23:59:58.125"));
    ins.ParamByName(QStringLiteral("tz")).SetValue(QStringLiteral("2021-06-01 12:00:00+02"));
    ins.ParamByName(QStringLiteral("tm")).SetValue(QStringLiteral("13:14:15"));
    ins.ParamByName(QStringLiteral("bo")).SetAsBoolean(true);
    ins.ParamByName(QStringLiteral("u")).SetAsString(QStringLiteral("a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11"));
    ins.ParamByName(QStringLiteral("js")).SetAsString(QStringLiteral("{\"a\": \"ü\"}"));
    ins.ExecSQL();
    // Empty values, every byte value, then a row of NULLs.
    conn->ExecSQL(QStringLiteral("insert into %1 (id, b, t, vc, c, bo, si, big) values (2, '', '', '', '', false, 7, "
                                 "9000000000000000000)").arg(table));
    QByteArray all(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    ins.SetSQL(QStringLiteral("insert into %1 (id, b) values (3, :b)").arg(table));
    ins.ParamByName(QStringLiteral("b")).SetAsBlob(all + all);
    ins.ExecSQL();
    conn->ExecSQL(QStringLiteral("insert into %1 (id) values (4)").arg(table));

    for (const bool wide : {false, true}) {
        conn->SpecificOptions().SetValue(QStringLiteral("UseUnicode"), wide ? QStringLiteral("True") : QString());
        const QString sql = QStringLiteral("select * from %1 order by id").arg(table);
        TUniQuery buffered(conn.get());
        buffered.SetSQL(sql);
        buffered.Open();
        TUniQuery streamed(conn.get());
        streamed.SetUniDirectional(true);
        streamed.SetSQL(sql);
        streamed.Open();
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
        EXPECT_EQ(rows, 4);
    }
    // Columns that all read in binary form (the export's usual select).
    for (const QString &columns : {QStringLiteral("id, b, t, vc, c, si, big, bo"), QStringLiteral("b, t")}) {
        SCOPED_TRACE(columns.toStdString());
        const QString sql = QStringLiteral("select %1 from %2 order by id").arg(columns, table);
        TUniQuery buffered(conn.get());
        buffered.SetSQL(sql);
        buffered.Open();
        TUniQuery streamed(conn.get());
        streamed.SetUniDirectional(true);
        streamed.SetSQL(sql);
        streamed.Open();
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
                EXPECT_EQ(FieldTypeName(streamed.Fields()[i].DataType()), FieldTypeName(buffered.Fields()[i].DataType()));
            }
            buffered.Next();
            streamed.Next();
        }
        EXPECT_TRUE(streamed.Eof());
        EXPECT_EQ(rows, 4);
    }
    // Values read as written: bytes with NULs, every byte value, a text's byte-order mark.
    TUniQuery check(conn.get());
    check.SetUniDirectional(true);
    check.SetSQL(QStringLiteral("select b, t, vc from %1 where id in (1, 3) order by id").arg(table));
    check.Open();
    EXPECT_TRUE(check.Fields()[0].AsBytes() == bytesWithZeros(300000, 1));
    EXPECT_EQ(check.Fields()[1].AsString(), bom + QString::fromUtf8("Grüße 日本語 😀\r\nx\\y"));
    EXPECT_EQ(check.Fields()[2].AsString(), bom + QString::fromUtf8("Köln"));
    check.Next();
    EXPECT_TRUE(check.Fields()[0].AsBytes() == all + all);
}

TEST_F(PgStream, OtherStatementsMidwayKeepTheUnreadRows)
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

TEST_F(PgStream, ClosingHalfReadLeavesTheConnectionUsable)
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
