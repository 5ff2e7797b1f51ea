// Forward-only selects on MariaDB read their rows one at a time from the
// client library: values and field types must match the buffered path, and
// other statements on the connection must neither lose rows nor fail.
#include "StreamLiveFixture.h"
#include "platform/dac/UniQuery.h"
#include "support/QtPrinters.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Binds the shared streaming fixture to the MySQL provider and the MariaDB test server, with
// tables named from the "mystream" prefix; the simple table uses longblob and longtext in utf8mb4
// so four-byte characters fit.
class MySqlStream : public StreamLiveTest {
protected:
    MySqlStream()
        : StreamLiveTest(QStringLiteral("MySQL"), testenv::mariadb(), QStringLiteral("mystream"),
                         QStringLiteral("create table %1 (id int not null primary key, b longblob, t longtext) "
                                        "character set utf8mb4"))
    {
    }
};

} // namespace

TEST_F(MySqlStream, ValuesAndFieldTypesMatchTheBufferedRead)
{
    // One column of each common type, so every type's streamed field metadata and value are
    // compared with the buffered read; ts is declared null so row 3 can hold NULL there too.
    conn->ExecSQL(
        QStringLiteral(
            "create table %1 (id int not null primary key, b longblob, t longtext, tb text collate utf8mb4_bin, "
            "vc varchar(40), vb varbinary(20), c char(3), ti tinyint, tu tinyint unsigned, si smallint, "
            "big bigint, ubig bigint unsigned, dc decimal(20,6), db double, fl float, d date, dt datetime, "
            "ts timestamp null, tm time, yr year, bt bit(8), en enum('x','y'), js json) character set utf8mb4")
            .arg(table));
    // U+FEFF put before text values checks that a byte-order mark is stored and read back as data,
    // not dropped as an encoding marker.
    const QString bom = QString(QChar(0xFEFF));
    TUniQuery ins(conn.get());
    ins.SetSQL(QStringLiteral("insert into %1 values (:id, :b, :t, :tb, :vc, :vb, :c, :ti, :tu, :si, :big, :ubig, "
                              ":dc, :db, :fl, :d, :dt, :ts, :tm, :yr, :bt, :en, :js)")
                   .arg(table));
    ins.ParamByName(QStringLiteral("id")).SetAsInteger(1);
    ins.ParamByName(QStringLiteral("b")).SetAsBlob(bytesWithZeros(300000, 1));
    // Umlauts, CJK, a four-byte emoji and a CRLF test multibyte decoding and line endings in a
    // longtext.
    ins.ParamByName(QStringLiteral("t")).SetAsMemo(bom + QString::fromUtf8("Grüße 日本語 😀\r\nx"));
    ins.ParamByName(QStringLiteral("tb")).SetAsMemo(QString::fromUtf8("bin Ä"));
    ins.ParamByName(QStringLiteral("vc")).SetAsString(bom + QString::fromUtf8("Köln"));
    ins.ParamByName(QStringLiteral("vb")).SetAsBytes(QByteArray("\x00\xff\x01", 3));
    ins.ParamByName(QStringLiteral("c")).SetAsString(QStringLiteral("ab"));
    ins.ParamByName(QStringLiteral("ti")).SetAsInteger(-5);
    ins.ParamByName(QStringLiteral("tu")).SetAsInteger(250);
    ins.ParamByName(QStringLiteral("si")).SetAsInteger(-30000);
    ins.ParamByName(QStringLiteral("big")).SetAsLargeInt(-9000000000000000000LL);
    // 18446744073709551615 is the largest unsigned 64-bit value and does not fit a signed integer,
    // so it goes in as text.
    ins.ParamByName(QStringLiteral("ubig")).SetValue(QStringLiteral("18446744073709551615"));
    // Twenty significant digits, more than a double holds, so a decimal read through floating
    // point would show up as a mismatch.
    ins.ParamByName(QStringLiteral("dc")).SetValue(QStringLiteral("12345678901234.123456"));
    ins.ParamByName(QStringLiteral("db")).SetAsFloat(3.25);
    ins.ParamByName(QStringLiteral("fl")).SetAsFloat(1.5);
    ins.ParamByName(QStringLiteral("d")).SetAsDate(QDate(2024, 2, 29));
    ins.ParamByName(QStringLiteral("dt")).SetValue(QStringLiteral("2023-12-31 23:59:58"));
    ins.ParamByName(QStringLiteral("ts")).SetValue(QStringLiteral("2021-06-01 12:00:00"));
    ins.ParamByName(QStringLiteral("tm")).SetValue(QStringLiteral("13:14:15"));
    ins.ParamByName(QStringLiteral("yr")).SetAsInteger(2024);
    ins.ParamByName(QStringLiteral("bt")).SetAsInteger(5);
    ins.ParamByName(QStringLiteral("en")).SetAsString(QStringLiteral("y"));
    ins.ParamByName(QStringLiteral("js")).SetAsString(QStringLiteral("{\"a\": \"ü\"}"));
    ins.ExecSQL();
    // Empty values, then a row of NULLs.
    conn->ExecSQL(
        QStringLiteral("insert into %1 (id, b, t, tb, vc, vb, c) values (2, '', '', '', '', '', '')").arg(table));
    // Only id is given, so every other column is NULL.
    conn->ExecSQL(QStringLiteral("insert into %1 (id) values (3)").arg(table));

    // The comparison runs with UseUnicode off, an empty option value, and on, since the option
    // changes how text columns are read; each pass expects 3 rows.
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "UseUnicode" : "plain");
        conn->SpecificOptions().SetValue(QStringLiteral("UseUnicode"), wide ? QStringLiteral("True") : QString());
        checkStreamedMatchesBuffered(QStringLiteral("select * from %1 order by id").arg(table), 3);
    }
    // The byte-order mark of a text value is kept.
    TUniQuery bomCheck(conn.get());
    bomCheck.SetUniDirectional(true);
    bomCheck.SetSQL(QStringLiteral("select t, vc from %1 where id = 1").arg(table));
    bomCheck.Open();
    // U+FEFF encodes in UTF-8 as EF BB BF, so the raw bytes of t must begin with them.
    EXPECT_TRUE(bomCheck.Fields()[0].AsBytes().startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(bomCheck.Fields()[1].AsString(), bom + QString::fromUtf8("Köln"));
}

TEST_F(MySqlStream, OtherStatementsMidwayKeepTheUnreadRows)
{
    // The shared fixture's scenario on MariaDB, with 200000-byte blobs per row.
    checkOtherStatementsMidwayKeepTheUnreadRows();
}

TEST_F(MySqlStream, ClosingHalfReadLeavesTheConnectionUsable)
{
    // The shared fixture's scenario with 1 MiB blobs, on MariaDB.
    checkClosingHalfReadLeavesTheConnectionUsable();
}
