// Forward-only selects on PostgreSQL read their rows one at a time from
// libpq: values and field types must match the buffered path, and other
// statements on the connection must not lose rows.
#include "StreamLiveFixture.h"
#include "platform/Exceptions.h"
#include "platform/dac/UniQuery.h"
#include "support/QtPrinters.h"
#include "support/TestEnv.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Fixture for the PostgreSQL streaming tests: it hands the base class the driver name, testenv's
// PostgreSQL settings, a name stem and a create-table text whose %1 takes the table name; the
// tests below use the conn and table members it provides.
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
    // The test creates its own wider table under the fixture's table name, with one column for
    // each type the streamed read must decode; the oid, interval, xid, cid and regproc columns get
    // literals in the insert below instead of parameters.
    conn->ExecSQL(
        QStringLiteral(
            "create table %1 (id int not null primary key, b bytea, t text, vc varchar(40), c char(3), si smallint, "
            "big bigint, dc numeric(20,6), db double precision, fl real, d date, ts timestamp, tz timestamptz, "
            "tm time, bo boolean, u uuid, js json, o oid, iv interval, x xid, cd cid, rp regproc)")
            .arg(table));
    // U+FEFF is put at the start of the text and varchar values so the reads below can show that a
    // leading byte-order mark comes back and is not dropped.
    const QString bom = QString(QChar(0xFEFF));
    TUniQuery ins(conn.get());
    // Parameters that need a server type are wrapped in cast so the server converts the text given
    // by SetValue or SetAsString; the oid 4000000000 and the xid '3000000000' lie above
    // 2147483647, the largest signed 32-bit value, and 'now' is looked up as a function name for
    // regproc.
    ins.SetSQL(QStringLiteral(
                   "insert into %1 values (:id, :b, :t, :vc, :c, :si, :big, cast(:dc as numeric), :db, :fl, "
                   ":d, cast(:ts as timestamp), cast(:tz as timestamptz), cast(:tm as time), :bo, "
                   "cast(:u as uuid), cast(:js as json), 4000000000, interval '1 day 02:00', '3000000000', '7', 'now')")
                   .arg(table));
    ins.ParamByName(QStringLiteral("id")).SetAsInteger(1);
    ins.ParamByName(QStringLiteral("b")).SetAsBlob(bytesWithZeros(300000, 1));
    // The text mixes two-, three- and four-byte UTF-8 characters (the emoji takes two UTF-16
    // units), a CR LF and a backslash, all of which must arrive unchanged.
    ins.ParamByName(QStringLiteral("t")).SetAsMemo(bom + QString::fromUtf8("Grüße 日本語 😀\r\nx\\y"));
    ins.ParamByName(QStringLiteral("vc")).SetAsString(bom + QString::fromUtf8("Köln"));
    // char(3) pads 'ab' with a blank on the server, so both reads must return the same padded
    // value.
    ins.ParamByName(QStringLiteral("c")).SetAsString(QStringLiteral("ab"));
    // Row 1 sits near the ends of its types: smallint -30000 against -32768, bigint
    // -9000000000000000000 against -9223372036854775808, and 12345678901234.123456 fills
    // numeric(20,6) with 14 integer and 6 fraction digits.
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
    const QByteArray all = testenv::everyByte();
    ins.SetSQL(QStringLiteral("insert into %1 (id, b) values (3, :b)").arg(table));
    // The every-byte value is appended to itself, so the value read back must match twice its
    // length.
    ins.ParamByName(QStringLiteral("b")).SetAsBlob(all + all);
    ins.ExecSQL();
    // Row 4 gives only id and leaves every other column NULL.
    conn->ExecSQL(QStringLiteral("insert into %1 (id) values (4)").arg(table));

    // Each select runs twice, once with UseUnicode set to "True" and once with it cleared to an
    // empty value, so the comparison covers the option both set and unset.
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
    // Forward-only, so these values come from the streamed path; the where clause picks ids 1 and
    // 3 only, so the single Next moves from the row with the 300000-byte blob to the every-byte
    // row.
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
    // The final count of 4 is fillSimple's rows plus ids 3 and 4 inserted in the transaction; the
    // selects below look for ids 1 and 2 among them.
    fillSimple(2, 10);
    // Id 3 is inserted before the multi-statement select, and id 4 and the commit come after it,
    // so the count reaches 4 only if the open left the transaction alive.
    conn->StartTransaction();
    conn->ExecSQL(QStringLiteral("insert into %1 (id) values (3)").arg(table));
    TUniQuery sel(conn.get());
    sel.SetUniDirectional(true);
    sel.SetSQL(QStringLiteral("select id from %1 where id = 1; select id from %1 where id = 2").arg(table));
    sel.Open();
    // Only a non-empty result is checked; which statement's row comes back is not.
    EXPECT_FALSE(sel.Eof());
    sel.Close();
    conn->ExecSQL(QStringLiteral("insert into %1 (id) values (4)").arg(table));
    conn->Commit();
    TUniQuery count(conn.get());
    count.SetSQL(QStringLiteral("select count(*) from %1").arg(table));
    count.Open();
    // The count includes both inserts made inside the transaction, so the whole transaction was
    // committed.
    EXPECT_EQ(count.Fields()[0].AsInteger(), 4);

    // A statement that fails in a transaction reports the server's reason.
    conn->StartTransaction();
    TUniQuery bad(conn.get());
    bad.SetUniDirectional(true);
    // The text is not valid SQL, so Open has to throw; the check looks for the server's "syntax
    // error" wording in the exception's message.
    bad.SetSQL(QStringLiteral("select id frm %1").arg(table));
    try {
        bad.Open();
        ADD_FAILURE() << "a faulty select ran";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("syntax error"))) << e.what();
    }
    // PostgreSQL refuses further commands in a transaction after an error until it is rolled back,
    // so the transaction is ended with Rollback.
    conn->Rollback();
}

TEST_F(PgStream, LargeObjectsAskedAsSizesStayOnTheServer)
{
    // The last column's quoted identifier contains doubled quotes, so a name with embedded double
    // quotes must come back the same in both reads.
    conn->ExecSQL(QStringLiteral("create table %1 (id int not null primary key, b bytea, t text, vc varchar(40), "
                                 "js json, \"Odd \"\"name\"\"\" text)")
                      .arg(table));
    TUniQuery ins(conn.get());
    ins.SetSQL(QStringLiteral("insert into %1 values (:id, :b, :t, :vc, cast(:js as json), :o)").arg(table));
    // Row 1 holds large and multi-byte values, row 2 empty values with an empty JSON array, and
    // row 3 only invalid QVariants after its id.
    const QList<QVariantList> rows = {
        {1, bytesWithZeros(300000, 1), QString::fromUtf8("\xef\xbb\xbfGrüße 日本語 😀\r\n"), QStringLiteral("Köln"),
         QStringLiteral("{\"a\": \"ü\"}"), QStringLiteral("x")},
        {2, QByteArray(""), QString(""), QString(""), QStringLiteral("[]"), QString("")},
        {3, QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
    };
    for (const QVariantList &row : rows) {
        ins.ParamByName(QStringLiteral("id")).SetValue(row[0]);
        ins.ParamByName(QStringLiteral("b")).SetValue(row[1]);
        ins.ParamByName(QStringLiteral("t")).SetValue(row[2]);
        ins.ParamByName(QStringLiteral("vc")).SetValue(row[3]);
        ins.ParamByName(QStringLiteral("js")).SetValue(row[4]);
        ins.ParamByName(QStringLiteral("o")).SetValue(row[5]);
        ins.ExecSQL();
    }
    // Read with values and with sizes only: the same fields and rows, in the
    // same order; with sizes only, no large value reaches the program.
    const auto compare = [&](const QString &sql, bool sizedExpected) {
        SCOPED_TRACE(sql.toStdString());
        TUniQuery values(conn.get());
        values.SetUniDirectional(true);
        values.SetSQL(sql);
        values.Open();
        TUniQuery sizes(conn.get());
        sizes.SetUniDirectional(true);
        // LobSizesOnly is set before Open; both queries are open on the same connection at the
        // same time, so two streamed selects are read side by side.
        sizes.Options().LobSizesOnly = true;
        sizes.SetSQL(sql);
        sizes.Open();
        // ASSERT leaves the lambda when the column counts differ, because the loops below index
        // both queries with the same i.
        ASSERT_EQ(sizes.FieldCount(), values.FieldCount());
        for (int i = 0; i < values.FieldCount(); ++i) {
            EXPECT_EQ(sizes.Fields()[i].FieldName(), values.Fields()[i].FieldName());
            EXPECT_EQ(sizes.Fields()[i].DataType(), values.Fields()[i].DataType());
            EXPECT_EQ(sizes.Fields()[i].Size(), values.Fields()[i].Size());
            EXPECT_EQ(sizes.Fields()[i].NativeTypeName(), values.Fields()[i].NativeTypeName());
        }
        int sized = 0, rowCount = 0;
        // Both queries advance together; the ASSERT inside the loop catches sizes ending early,
        // and the Eof check after the loop catches it running longer.
        for (; !values.Eof(); values.Next(), sizes.Next(), ++rowCount) {
            ASSERT_FALSE(sizes.Eof());
            for (int i = 0; i < values.FieldCount(); ++i) {
                const TUniField &a = values.Fields()[i];
                const TUniField &b = sizes.Fields()[i];
                SCOPED_TRACE("row " + std::to_string(rowCount + 1) + ", " + a.FieldName().toStdString());
                EXPECT_EQ(b.IsNull(), a.IsNull());
                EXPECT_EQ(b.DataSize(), a.DataSize());
                // A size-only field must be one that the value read treats as a blob, must hold no
                // value, and must refuse FetchValue; every other field must hold the same value in
                // both reads.
                if (b.SizeOnly()) {
                    ++sized;
                    EXPECT_TRUE(a.IsBlob());
                    EXPECT_FALSE(b.Value().isValid());
                    EXPECT_THROW(sizes.FetchValue(i), EDatabaseError); // never an empty value for the real one
                } else {
                    EXPECT_EQ(b.Value(), a.Value());
                }
            }
        }
        EXPECT_TRUE(sizes.Eof());
        EXPECT_EQ(rowCount, 3);
        // sized counts size-only cells over all rows, so the flag only tells whether any cell came
        // as a size.
        EXPECT_EQ(sized > 0, sizedExpected);
    };
    // order by id desc gives ids 3, 2, 1; the next two texts end in a comment that holds a
    // semicolon and in a semicolon plus newline, and each must still be read as one select.
    compare(QStringLiteral("select * from %1 order by id desc").arg(table), true);
    compare(QStringLiteral("select id, b, t from %1 order by id desc -- the end;").arg(table), true);
    compare(QStringLiteral("select b, id from %1 order by id;\n").arg(table), true);
    // Columns of one name cannot be told apart, a data-changing WITH cannot
    // be asked from outside, and inside a transaction a failed attempt would
    // abort it: those values come as values.
    compare(QStringLiteral("select b, b, id from %1 order by id").arg(table), false);
    // No id is below 0, so the WITH deletes nothing and all three rows still come back, keeping
    // rowCount at 3.
    compare(QStringLiteral("with gone as (delete from %1 where id < 0 returning *) "
                           "select * from %1 where id not in (select id from gone) order by id")
                .arg(table),
            false);
    // Both reads made by compare run inside the transaction started here, which is committed
    // afterwards.
    conn->StartTransaction();
    compare(QStringLiteral("select * from %1 order by id").arg(table), false);
    conn->Commit();
}
