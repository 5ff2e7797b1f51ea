// Forward-only SQLite selects that want large objects as sizes only step the
// statement themselves: every other value and every field type must be what
// the driver gives, a large object's size and (on request) its value too,
// and a failing row must raise SQLite's message.
#include "platform/Exceptions.h"
#include "platform/dac/UniQuery.h"
#include "support/QtPrinters.h"
#include "support/TestEnv.h"

#include <QDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Each test gets a fresh SQLite file, t.db, in a new temp directory; ForceCreateDatabase is set
// before Connect.
class SqliteLobSizes : public ::testing::Test {
protected:
    void SetUp() override
    {
        conn = std::make_unique<TUniConnection>(QStringLiteral("SQLite"));
        conn->SetDatabase(QDir(testenv::makeTempDir(QStringLiteral("lobsizes"))).filePath(QStringLiteral("t.db")));
        conn->SpecificOptions().SetValue(QStringLiteral("ForceCreateDatabase"), QStringLiteral("True"));
        conn->Connect();
    }
    std::unique_ptr<TUniConnection> conn;
};

// Fills deterministic test bytes: byte i is (i*31 + seed*7) mod 256, so seed 1 starts 7, 38, 69,
// and different seeds give different contents of the same length.
QByteArray bytes(qsizetype size, int seed)
{
    QByteArray b(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        b[i] = char((i * 31 + seed * 7) % 256);
    return b;
}

} // namespace

TEST_F(SqliteLobSizes, FieldsMatchTheDriversReadAndLargeObjectsComeAsSizes)
{
    // The declared types range over SQLite's type names, including a column with no type
    // ("anything") and an invented one ("graphic"); the rows below store values that differ from
    // these declared types.
    conn->ExecSQL(
        QStringLiteral("create table t (id integer primary key, b blob, t text, vc varchar(40), c char(3), "
                       "si smallint, db double, n numeric(10,2), dt datetime, bo boolean, anything, g graphic)"));
    TUniQuery ins(conn.get());
    ins.SetSQL(QStringLiteral(
        "insert into t values (:id, :b, :t, :vc, 'ab', -3, 2.5, 12.25, '2024-02-29 10:11:12', 1, :a, :g)"));
    // A large value, text and a number kept in a blob column, empty values, NULLs.
    const QList<QVariantList> rows = {
        {1, bytes(300000, 1), QString::fromUtf8("Grüße 日本語 😀\r\n"), QStringLiteral("Köln"), bytes(5, 2),
         QByteArray()},
        {2, QStringLiteral("text in a blob column"), QString(), QString(), 42, bytes(70000, 3)},
        {3, 7, QStringLiteral(""), QStringLiteral(""), QStringLiteral("x"), QStringLiteral("ü")},
        {4, QByteArray(""), QVariant(), QVariant(), QVariant(), QVariant()},
        {5, QVariant(), QVariant(), QVariant(), 1.5, QVariant()},
    };
    // Each row binds six values, and the rest of the insert is literal, so every row has the same
    // c, si, db, n, dt and bo.
    for (const QVariantList &row : rows) {
        ins.ParamByName(QStringLiteral("id")).SetValue(row[0]);
        ins.ParamByName(QStringLiteral("b")).SetValue(row[1]);
        ins.ParamByName(QStringLiteral("t")).SetValue(row[2]);
        ins.ParamByName(QStringLiteral("vc")).SetValue(row[3]);
        ins.ParamByName(QStringLiteral("a")).SetValue(row[4]);
        ins.ParamByName(QStringLiteral("g")).SetValue(row[5]);
        ins.ExecSQL();
    }
    for (const bool wide : {false, true}) {
        conn->SpecificOptions().SetValue(QStringLiteral("UseUnicode"), wide ? QStringLiteral("True") : QString());
        // The computed columns add values with no declared type: a zero-filled 3-byte blob, an
        // integer, a text, a two-byte blob literal and a NULL.
        const QString sql = QStringLiteral("select *, zeroblob(3) as z, id + 1 as next, 'x' || id as s, x'00ff' as bx, "
                                           "null as nada from t order by id");
        TUniQuery driver(conn.get());
        driver.SetUniDirectional(true);
        driver.SetSQL(sql);
        driver.Open();
        TUniQuery sizes(conn.get());
        sizes.SetUniDirectional(true);
        sizes.Options().LobSizesOnly = true;
        sizes.SetSQL(sql);
        sizes.Open();
        ASSERT_EQ(sizes.FieldCount(), driver.FieldCount());
        for (int i = 0; i < driver.FieldCount(); ++i) {
            SCOPED_TRACE(driver.Fields()[i].FieldName().toStdString());
            EXPECT_EQ(sizes.Fields()[i].FieldName(), driver.Fields()[i].FieldName());
            EXPECT_EQ(sizes.Fields()[i].DataType(), driver.Fields()[i].DataType());
            EXPECT_EQ(sizes.Fields()[i].Size(), driver.Fields()[i].Size());
            EXPECT_EQ(sizes.Fields()[i].NativeTypeName(), driver.Fields()[i].NativeTypeName());
        }
        int lobs = 0;
        for (int row = 1; !driver.Eof(); ++row, driver.Next(), sizes.Next()) {
            ASSERT_FALSE(sizes.Eof()) << "row " << row;
            for (int i = 0; i < driver.FieldCount(); ++i) {
                const TUniField &a = driver.Fields()[i];
                const TUniField &b = sizes.Fields()[i];
                SCOPED_TRACE("row " + std::to_string(row) + ", " + a.FieldName().toStdString());
                EXPECT_EQ(b.IsNull(), a.IsNull());
                EXPECT_EQ(b.DataSize(), a.DataSize());
                // FetchValue returns the value even for a size-only field, with the same type and
                // value as the driver's, so a large object asked for later matches what the driver
                // gives.
                const QVariant value = sizes.FetchValue(i);
                EXPECT_EQ(value.typeId(), a.Value().typeId());
                EXPECT_EQ(value, a.Value());
                if (a.IsBlob() && !a.IsNull()) {
                    EXPECT_TRUE(b.SizeOnly());
                    EXPECT_FALSE(b.Value().isValid()); // nothing copied until asked for
                    ++lobs;
                } else {
                    EXPECT_EQ(b.Value(), a.Value());
                }
            }
        }
        EXPECT_TRUE(sizes.Eof());
        // lobs is counted per pass over all rows and blob columns; more than 10 shows that many
        // non-null blob cells took the size-only path, not just one.
        EXPECT_GT(lobs, 10);
    }
}

TEST_F(SqliteLobSizes, ARowThatFailsRaisesSqlitesMessage)
{
    conn->ExecSQL(QStringLiteral("create table t (id integer primary key, b blob)"));
    conn->ExecSQL(QStringLiteral("insert into t values (1, x'01'), (2, x'02'), (3, x'03')"));
    TUniQuery q(conn.get());
    q.SetUniDirectional(true);
    q.Options().LobSizesOnly = true;
    // For id 3, 3 - 9223372036854775807 - 4 is -9223372036854775808, the smallest 64-bit integer,
    // and SQLite's abs of it raises "integer overflow"; for ids 1 and 2 the subtraction itself
    // leaves the integer range and SQLite yields a real, so those rows compute.
    q.SetSQL(QStringLiteral("select id, b, abs(id - 9223372036854775807 - 4) as bad from t order by id"));
    q.Open();
    // x'01' is one byte, so the size-only field reports DataSize 1.
    EXPECT_EQ(q.Fields()[1].DataSize(), 1);
    q.Next();
    EXPECT_EQ(q.Fields()[0].AsInteger(), 2);
    try {
        q.Next();
        FAIL() << "the third row cannot be computed";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("integer overflow"))) << e.message().toStdString();
    }
    // Texts that are not one select run as the driver runs them, and report as it does.
    q.SetSQL(QStringLiteral("select nothing from t"));
    // The same query object is reused after the failure; "nothing" is no column of t, so Open
    // fails before any row.
    EXPECT_THROW(q.Open(), EDatabaseError);
    q.SetSQL(QStringLiteral("update t set b = x'09' where id = 1"));
    // The update runs through Execute rather than Open; it matches only id 1, so RowsAffected is 1
    // and IsQuery is false.
    q.Execute();
    EXPECT_FALSE(q.IsQuery());
    EXPECT_EQ(q.RowsAffected(), 1);
}
