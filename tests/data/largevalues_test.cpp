// Large values on SQLite, where the data set can reach a stored value in
// pieces: the grid's rows hold no value, the view choice's head read and the
// editor's read load only what they return, a result without a key is read
// in one pass however its rows are stepped through, and a grid scrolled to
// the end fetches in few, growing batches.
#include "data/UDataGridModel.h"
#include "data/UDataSet.h"
#include "platform/dac/UniConnection.h"
#include "platform/dac/UniQuery.h"
#include "support/TestEnv.h"

#include <QDir>
#include <gtest/gtest.h>
#include <malloc.h>
#include <memory>
#include <sqlite3.h>
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's own count (GCC ships no header declaring it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

QByteArray bytes(qsizetype size, int seed)
{
    QByteArray b(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        b[i] = char((i * 31 + seed * 7 + i / 251) % 256);
    return b;
}

// Bytes the process has allocated and not freed (under ASan, its allocator
// keeps the count: malloc's own figures stay still).
qint64 allocatedBytes()
{
#if defined(__SANITIZE_ADDRESS__)
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks + m.hblkhd);
#endif
}

class LargeValues : public ::testing::Test {
protected:
    static constexpr qsizetype kBig = 24 * 1024 * 1024;
    void SetUp() override
    {
        conn = std::make_unique<TUniConnection>(QStringLiteral("SQLite"));
        conn->SetDatabase(QDir(testenv::makeTempDir(QStringLiteral("largevalues"))).filePath(QStringLiteral("t.db")));
        conn->SpecificOptions().SetValue(QStringLiteral("ForceCreateDatabase"), QStringLiteral("True"));
        conn->Connect();
    }
    void insert(const QString &table, const QVariant &id, const QVariant &value)
    {
        TUniQuery q(conn.get());
        q.SetSQL(QStringLiteral("insert into %1 values (:id, :v)").arg(table));
        q.ParamByName(QStringLiteral("id")).SetValue(id);
        q.ParamByName(QStringLiteral("v")).SetValue(value);
        q.ExecSQL();
    }
    void open(TDataSet &ds, const QString &sql)
    {
        ds.SetConnection(conn.get());
        ds.SetSQL(sql);
        ds.Open();
    }
    std::unique_ptr<TUniConnection> conn;
};

} // namespace

TEST_F(LargeValues, TheGridsRowsHoldNoLargeValue)
{
    conn->ExecSQL(QStringLiteral("create table t (id integer primary key, data blob)"));
    insert(QStringLiteral("t"), 1, bytes(kBig, 1));
    for (int i = 2; i <= 21; ++i)
        insert(QStringLiteral("t"), i, bytes(16, i));
    {
        const qint64 before = allocatedBytes();
        TDataSet ds;
        ds.SetPageSize(100);
        TDataGridModel model;
        model.SetDataSet(&ds);
        open(ds, QStringLiteral("select * from t order by id"));
        EXPECT_EQ(model.data(model.index(0, 1), TDataGridModel::DataSizeRole).toLongLong(), kBig);
        EXPECT_TRUE(ds.AllFetched());
        EXPECT_LT(allocatedBytes() - before, 4 << 20);
    }
}

TEST_F(LargeValues, HeadAndValueLoadOnlyWhatTheyReturn)
{
    // Keys of every kind, values stored every way a blob column can hold them.
    conn->ExecSQL(QStringLiteral("create table byid (id integer primary key, data blob)"));
    conn->ExecSQL(QStringLiteral("create table byname (name varchar(20) primary key, data blob)"));
    conn->ExecSQL(QStringLiteral("create table norowid (name varchar(20) primary key, data blob) without rowid"));
    conn->ExecSQL(QStringLiteral("create table nokey (a integer, data blob)"));
    const QByteArray big = bytes(kBig, 2);
    struct Case {
        const char *table;
        QVariant key;
        QVariant value;
        bool inPieces; // the stored bytes can be read in place
    };
    const Case cases[] = {
        {"byid", 1, big, true},
        {"byname", QStringLiteral("k"), big, true},
        {"nokey", 5, big, true},
        {"norowid", QStringLiteral("k"), bytes(3000, 3), false},
        {"byid", 2, QStringLiteral("text kept in a blob column \u00e9"), false},
        {"byid", 3, 12345, false},
        {"byid", 4, QByteArray(""), true},
        {"byid", 5, QVariant(), false},
    };
    for (const Case &c : cases) {
        const QString table = QString::fromLatin1(c.table);
        SCOPED_TRACE(c.table + (" " + c.key.toString().toStdString()));
        insert(table, c.key, c.value);
        const QString keyColumn = table == u"nokey" ? QStringLiteral("a")
            : table == u"byid"                      ? QStringLiteral("id")
                                                    : QStringLiteral("name");
        const QString keyText =
            c.key.typeId() == QMetaType::QString ? u'\'' + c.key.toString() + u'\'' : c.key.toString();
        TDataSet ds;
        open(ds, QStringLiteral("select * from %1 where %2 = %3").arg(table, keyColumn, keyText));
        ASSERT_TRUE(ds.CanModify());
        ASSERT_EQ(ds.RecordCount(), 1);
        const QByteArray expected = c.value.isNull()    ? QByteArray()
            : c.value.typeId() == QMetaType::QByteArray ? c.value.toByteArray()
                                                        : c.value.toString().toUtf8();
        sqlite3_memory_highwater(1);
        EXPECT_EQ(ds.ValueHead(1, 16), expected.left(16));
        EXPECT_EQ(ds.ValueHead(1, 10), expected.left(10));
        EXPECT_EQ(ds.ValueHead(1, 4), expected.left(4));
        if (c.inPieces) {
            EXPECT_LT(sqlite3_memory_highwater(1), 6 << 20) << "the head read loaded the value";
        }
        const QVariant value = ds.Value(1);
        if (c.inPieces) {
            EXPECT_LT(sqlite3_memory_highwater(1), 6 << 20) << "the value was loaded besides its copy";
        }
        EXPECT_EQ(value.isNull(), c.value.isNull());
        EXPECT_TRUE(FieldValueBytes(value) == expected);
        if (!c.value.isNull()) {
            EXPECT_EQ(value.typeId(), c.value.typeId() == QMetaType::Int ? QMetaType::LongLong : c.value.typeId());
        }
    }
    // An edit after such a read is written and read back as written.
    TDataSet ds;
    open(ds, QStringLiteral("select * from byid where id = 1"));
    EXPECT_EQ(ds.ValueHead(1, 4), big.left(4));
    ds.Edit();
    ds.SetValue(1, bytes(5000, 9));
    ds.Post();
    EXPECT_EQ(ds.ValueHead(1, 4), bytes(5000, 9).left(4));
    EXPECT_TRUE(ds.Value(1).toByteArray() == bytes(5000, 9));
    TUniQuery check(conn.get());
    check.SetSQL(QStringLiteral("select data from byid where id = 1"));
    check.Open();
    EXPECT_TRUE(check.Fields()[0].AsBytes() == bytes(5000, 9));
}

TEST_F(LargeValues, TheLastValueReadIsLetGoWhenTheEditorCloses)
{
    conn->ExecSQL(QStringLiteral("create table t (id integer primary key, data blob)"));
    insert(QStringLiteral("t"), 1, bytes(kBig, 4));
    for (const QString &sql : {QStringLiteral("select * from t"), QStringLiteral("select data from t")}) {
        SCOPED_TRACE(sql.toStdString());
        TDataSet ds;
        open(ds, sql);
        const int field = ds.FieldCount() - 1;
        malloc_trim(0);
        const qint64 before = allocatedBytes();
        EXPECT_EQ(ds.Value(field).toByteArray().size(), kBig); // kept for the views that ask again
        EXPECT_GT(allocatedBytes() - before, kBig / 2);
        ds.ReleaseReader();
        EXPECT_LT(allocatedBytes() - before, kBig / 8);
        EXPECT_TRUE(ds.Value(field).toByteArray() == bytes(kBig, 4)); // read again on request
    }
}

TEST_F(LargeValues, AResultWithoutAKeyIsReadInOnePass)
{
    conn->ExecSQL(QStringLiteral("create table t (id integer primary key, data blob)"));
    const int rows = 300;
    for (int i = 1; i <= rows; ++i)
        insert(QStringLiteral("t"), i, bytes(100 + i, i));
    // Counts the rows the database computes for the result.
    static int computed = 0;
    computed = 0;
    sqlite3_create_function(
        conn->SqliteHandle(), "qv_counted", 1, SQLITE_UTF8, nullptr,
        [](sqlite3_context *ctx, int, sqlite3_value **argv) {
            ++computed;
            sqlite3_result_value(ctx, argv[0]);
        },
        nullptr, nullptr);
    TDataSet ds;
    ds.SetPageSize(50);
    open(ds, QStringLiteral("select qv_counted(id) as id, data from t union all select id, data from t where 0"));
    ASSERT_FALSE(ds.CanModify());
    ds.FetchAll();
    ASSERT_EQ(ds.RecordCount(), rows);
    const int fetched = computed;
    EXPECT_EQ(fetched, rows);
    // Stepping forward through every row, as the editor's Next does.
    for (int r = 1; r <= rows; ++r) {
        ds.SetRecNo(r);
        ASSERT_TRUE(ds.Value(1).toByteArray() == bytes(100 + r, r)) << "row " << r;
    }
    EXPECT_LE(computed - fetched, rows + 1);
    // Back to an earlier row starts again from the top, once.
    ds.SetRecNo(3);
    EXPECT_TRUE(ds.Value(1).toByteArray() == bytes(103, 3));
    EXPECT_LE(computed - fetched, rows + 1 + 3);
    // Once let go, the file can be written by others again.
    ds.ReleaseReader();
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(sqlite3_db_filename(conn->SqliteHandle(), "main"), &other), SQLITE_OK);
    const int rc = sqlite3_exec(other, "update t set data = x'00' where id = 1", nullptr, nullptr, nullptr);
    EXPECT_EQ(rc, SQLITE_OK) << sqlite3_errmsg(other);
    sqlite3_close(other);
}

TEST_F(LargeValues, AGridScrolledToTheEndFetchesInGrowingBatches)
{
    conn->ExecSQL(QStringLiteral("create table t (id integer primary key, name varchar(20))"));
    conn->ExecSQL(
        QStringLiteral("insert into t with recursive n(i) as (select 1 union all select i + 1 from n where i < 200000) "
                       "select i, 'row ' || i from n"));
    TDataSet ds;
    ds.SetPageSize(100);
    TDataGridModel model;
    model.SetDataSet(&ds);
    open(ds, QStringLiteral("select * from t order by id"));
    EXPECT_EQ(model.rowCount(), 100);
    int requests = 0;
    while (model.canFetchMore(QModelIndex())) {
        model.fetchMore(QModelIndex());
        ++requests;
    }
    EXPECT_EQ(model.rowCount(), 200000);
    EXPECT_EQ(model.data(model.index(199999, 1)).toString(), QStringLiteral("row 200000"));
    // A page per request would take 1,999.
    EXPECT_LT(requests, 200);
}
