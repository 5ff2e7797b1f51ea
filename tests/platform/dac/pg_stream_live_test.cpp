// Forward-only selects on PostgreSQL read their rows one at a time from
// libpq: values and field types must match the buffered path, and other
// statements on the connection must not lose rows.
#include "StreamLiveFixture.h"
#include "platform/dac/UniQuery.h"
#include "support/QtPrinters.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

class PgStream : public StreamLiveTest {
protected:
    PgStream()
        : StreamLiveTest(QStringLiteral("PostgreSQL"), testenv::postgres(), QStringLiteral("pgstream"),
                         QStringLiteral("create table %1 (id int not null primary key, b bytea, t text)"))
    {
    }
};

} // namespace

TEST_F(PgStream, ValuesAndFieldTypesMatchTheBufferedRead)
{
    conn->ExecSQL(
        QStringLiteral(
            "create table %1 (id int not null primary key, b bytea, t text, vc varchar(40), c char(3), si smallint, "
            "big bigint, dc numeric(20,6), db double precision, fl real, d date, ts timestamp, tz timestamptz, "
            "tm time, bo boolean, u uuid, js json, o oid, iv interval, x xid, cd cid, rp regproc)")
            .arg(table));
    const QString bom = QString(QChar(0xFEFF));
    TUniQuery ins(conn.get());
    ins.SetSQL(QStringLiteral(
                   "insert into %1 values (:id, :b, :t, :vc, :c, :si, :big, cast(:dc as numeric), :db, :fl, "
                   ":d, cast(:ts as timestamp), cast(:tz as timestamptz), cast(:tm as time), :bo, "
                   "cast(:u as uuid), cast(:js as json), 4000000000, interval '1 day 02:00', '3000000000', '7', 'now')")
                   .arg(table));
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
                                 "9000000000000000000)")
                      .arg(table));
    QByteArray all(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    ins.SetSQL(QStringLiteral("insert into %1 (id, b) values (3, :b)").arg(table));
    ins.ParamByName(QStringLiteral("b")).SetAsBlob(all + all);
    ins.ExecSQL();
    conn->ExecSQL(QStringLiteral("insert into %1 (id) values (4)").arg(table));

    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "UseUnicode" : "plain");
        conn->SpecificOptions().SetValue(QStringLiteral("UseUnicode"), wide ? QStringLiteral("True") : QString());
        checkStreamedMatchesBuffered(QStringLiteral("select * from %1 order by id").arg(table), 4);
    }
    // Columns that all read in binary form (the export's usual select).
    for (const QString &columns : {QStringLiteral("id, b, t, vc, c, si, big, bo"), QStringLiteral("b, t")}) {
        SCOPED_TRACE(columns.toStdString());
        checkStreamedMatchesBuffered(QStringLiteral("select %1 from %2 order by id").arg(columns, table), 4);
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
    checkOtherStatementsMidwayKeepTheUnreadRows();
}

TEST_F(PgStream, ClosingHalfReadLeavesTheConnectionUsable)
{
    checkClosingHalfReadLeavesTheConnectionUsable();
}

// A text of several statements cannot be described in advance; trying to
// must not spoil an open transaction.
TEST_F(PgStream, SeveralStatementsInATransactionKeepItUsable)
{
    fillSimple(2, 10);
    conn->StartTransaction();
    conn->ExecSQL(QStringLiteral("insert into %1 (id) values (3)").arg(table));
    TUniQuery sel(conn.get());
    sel.SetUniDirectional(true);
    sel.SetSQL(QStringLiteral("select id from %1 where id = 1; select id from %1 where id = 2").arg(table));
    sel.Open();
    EXPECT_FALSE(sel.Eof());
    sel.Close();
    conn->ExecSQL(QStringLiteral("insert into %1 (id) values (4)").arg(table));
    conn->Commit();
    TUniQuery count(conn.get());
    count.SetSQL(QStringLiteral("select count(*) from %1").arg(table));
    count.Open();
    EXPECT_EQ(count.Fields()[0].AsInteger(), 4);

    // A statement that fails in a transaction reports the server's reason.
    conn->StartTransaction();
    TUniQuery bad(conn.get());
    bad.SetUniDirectional(true);
    bad.SetSQL(QStringLiteral("select id frm %1").arg(table));
    try {
        bad.Open();
        ADD_FAILURE() << "a faulty select ran";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("syntax error"))) << e.what();
    }
    conn->Rollback();
}
