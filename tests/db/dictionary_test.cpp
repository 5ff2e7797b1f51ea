// Dictionary base, field lists and SQL executor: type texts and index rules
// from fed metadata rows, then the same operations against live databases.
#include "db/UDBDictionary.h"
#include "db/UDBHelper.h"
#include "db/UFieldTypesInfo.h"
#include "db/USqlExecutor.h"
#include "platform/UStrings.h"
#include "platform/dac/UniMetaData.h"
#include "platform/dac/UniQuery.h"
#include "support/LiveServers.h"
#include "support/QtPrinters.h"
#include "support/TestBackends.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QHash>

#include <gtest/gtest.h>
#include <memory>

namespace {

// A dictionary whose metadata rows come from the test.
class TFedDictionary : public TUniDBDictionary {
public:
    // Rows to feed, keyed by the lower-case metadata kind.
    QHash<QString, QList<QVariantList>> rows;
    // The kind and restrictions of each read, in call order, so a test can check what the
    // dictionary asked for.
    QList<QPair<QString, QStringList>> requests;

protected:
    // Replaces the live metadata read with an in-memory table. Its columns depend on the kind:
    // "columns", "indexes", or the index-column layout for any other kind. The fed rows are then
    // handed to the callback one by one.
    void ReadMetaData(const QString &kind, const QStringList &restrictions,
                      const std::function<void(TUniMetaData &)> &row) override
    {
        requests << qMakePair(kind, restrictions);
        TUniMetaData md(nullptr);
        // Lower-cased so the lookup matches the keys in rows whatever case the dictionary passes.
        const QString k = kind.toLower();
        if (k == u"columns")
            md.addColumns({QStringLiteral("COLUMN_NAME"), QStringLiteral("DATA_TYPE"), QStringLiteral("DATA_LENGTH"),
                           QStringLiteral("DATA_PRECISION"), QStringLiteral("DATA_SCALE"), QStringLiteral("NULLABLE"),
                           QStringLiteral("DEFAULT_VALUE")});
        else if (k == u"indexes")
            md.addColumns({QStringLiteral("INDEX_NAME"), QStringLiteral("UNIQUE")});
        else
            md.addColumns({QStringLiteral("INDEX_NAME"), QStringLiteral("COLUMN_NAME")});
        // A kind with no fed rows gives an empty result rather than an error.
        for (const QVariantList &r : rows.value(k))
            md.addRow(r);
        md.Open();
        for (; !md.Eof(); md.Next())
            row(md);
    }
};

std::unique_ptr<TFedDictionary> fedDictionary(TUniConnection &connection)
{
    // The connection is never opened, so results come from the fed rows.
    auto d = std::make_unique<TFedDictionary>();
    d->SetConnection(&connection);
    return d;
}

} // namespace

TEST(DBDictionary, TypeTextsNotNullsAndDefaultsFromColumnRows)
{
    TUniConnection conn(QStringLiteral("SQLite"));
    auto d = fedDictionary(conn);
    // Each row holds name, type, length, precision, scale, nullable and default.
    d->rows[QStringLiteral("columns")] = {
        {"a", "VARCHAR", "-1", QVariant(), QVariant(), "1", QVariant()},
        {"b", "varchar2", "30", QVariant(), QVariant(), "0", "'x'"},
        {"c", "decimal", QVariant(), "18", "2", "", QVariant()},
        {"d", "nchar", "10", QVariant(), QVariant(), "0", QVariant()},
        {"e", "varbinary", "-1", QVariant(), QVariant(), "1", QVariant()},
        {"f", "int", "4", QVariant(), QVariant(), "1", "0"},
        {"g", "numeric", QVariant(), QVariant(), QVariant(), "1", QVariant()},
    };
    const std::unique_ptr<TTableInfo> info = d->GetTableInfo(QString(), QStringLiteral("t"));
    EXPECT_EQ(info->TableName, QStringLiteral("t"));
    EXPECT_EQ(info->FieldNames, QStringList({"a", "b", "c", "d", "e", "f", "g"}));
    struct Expect {
        const char *column;
        const char *tableInfo;
        const char *fieldTypes;
        const char *notNull;
    };
    const QStringList fieldTypes = d->GetDBFieldTypes(QString(), QStringLiteral("t"));
    // Each entry gives the type text from GetTableInfo, the type text from GetDBFieldTypes and the
    // NotNull flag. Length -1 reads as (MAX) in table info but stays (-1) in the field-type list,
    // and varchar2 keeps its length only in table info. Precision and scale give (18,2) in both.
    // NULLABLE "0" gives NotNull "-1", while "1" and an empty value give "0".
    const Expect expected[] = {
        {"a", "varchar(MAX)", "varchar(-1)", "0"},
        {"b", "varchar2(30)", "varchar2", "-1"},
        {"c", "decimal(18,2)", "decimal(18,2)", "0"},
        {"d", "nchar(10)", "nchar(10)", "-1"},
        {"e", "varbinary(MAX)", "varbinary(-1)", "0"},
        {"f", "int", "int", "0"},
        {"g", "numeric", "numeric", "0"},
    };
    for (const Expect &e : expected) {
        const QString c = QString::fromLatin1(e.column);
        EXPECT_EQ(StringsValue(info->FieldTypes, c), QString::fromLatin1(e.tableInfo)) << e.column;
        EXPECT_EQ(StringsValue(fieldTypes, c), QString::fromLatin1(e.fieldTypes)) << e.column;
        EXPECT_EQ(StringsValue(info->NotNulls, c), QString::fromLatin1(e.notNull)) << e.column;
    }
    // A default is recorded only when the row has one, so the null default of "a" leaves no entry.
    EXPECT_EQ(StringsValue(info->DefaultValues, QStringLiteral("b")), QStringLiteral("'x'"));
    EXPECT_EQ(StringsIndexOfName(info->DefaultValues, QStringLiteral("a")), -1);
}

TEST(DBDictionary, IndexesAndSingleColumnUniqueFields)
{
    TUniConnection conn(QStringLiteral("SQLite"));
    auto d = fedDictionary(conn);
    // "True" and "1" count as unique. "False" and any other text, such as "maybe", count as not
    // unique.
    d->rows[QStringLiteral("indexes")] = {
        {"ix_pair", "True"}, {"ix_one", "1"}, {"ix_plain", "False"}, {"ix_odd", "maybe"}};
    d->rows[QStringLiteral("indexcolumns")] = {
        {"ix_pair", "a"}, {"ix_pair", "b"}, {"ix_one", "c"}, {"ix_plain", "d"}, {"ix_odd", "e"}};
    TTableInfo info;
    d->GetIndexes(QStringLiteral("s"), QStringLiteral("t"), info);
    // Looked up as "IX_PAIR" against the stored "ix_pair", so the name lookup ignores case.
    EXPECT_EQ(StringsValue(info.IndexKinds, QStringLiteral("IX_PAIR")), QStringLiteral("UNIQUE"));
    EXPECT_EQ(StringsValue(info.IndexKinds, QStringLiteral("ix_odd")), QStringLiteral("NON_UNIQUE"));
    // The columns of one index are joined with commas in row order.
    EXPECT_EQ(StringsValue(info.IndexColumns, QStringLiteral("ix_pair")), QStringLiteral("a,b"));
    // Only unique single-column indexes count. ix_pair is unique but has two columns, so only c is
    // returned.
    EXPECT_EQ(d->GetUniqueIndexFields(QStringLiteral("s"), QStringLiteral("t")), QStringList({"c"}));
    // The index-columns read gets the names exactly as passed.
    EXPECT_EQ(StringsValue(d->requests.at(1).second, QStringLiteral("TABLE_NAME")), QStringLiteral("t"));
}

TEST(DBDictionary, ProviderFactsAndAbstractOperations)
{
    struct Case {
        const char *provider;
        bool schemas;
    };
    // Access, SQLite and DBF report no schema support; the other six providers do.
    const Case cases[] = {{"Access", false},    {"SQLite", false},    {"DBF", false},
                          {"ODBC", true},       {"PostgreSQL", true}, {"MySQL", true},
                          {"SQL Server", true}, {"Oracle", true},     {"DB2", true}};
    for (const Case &c : cases) {
        TUniConnection conn(QString::fromLatin1(c.provider));
        TUniDBDictionary d;
        d.SetConnection(&conn);
        EXPECT_EQ(d.SupportsSchemas(), c.schemas) << c.provider;
        // The select-all text is "select * from " plus the qualified name, whatever the provider.
        EXPECT_EQ(d.GetSelectAllSQL(QStringLiteral("s"), QStringLiteral("t")),
                  QStringLiteral("select * from ") + d.GetQualifiedName(QStringLiteral("s"), QStringLiteral("t")));
    }
    TUniConnection conn(QStringLiteral("MySQL"));
    conn.SetUsername(QStringLiteral("u"));
    conn.SetServer(QStringLiteral("h"));
    conn.SetPort(3306);
    conn.SetDatabase(QStringLiteral("db"));
    TUniDBDictionary uni;
    uni.SetConnection(&conn);
    // Uses the same user@server:port:database format as the UDBUtil helper.
    EXPECT_EQ(uni.GetConnectionDescription(), QStringLiteral("u@h:3306:db"));
    EXPECT_EQ(uni.GetDatabaseName(), QStringLiteral("db"));
    // TUniDBDictionary leaves schema lookups abstract, and the TDBDictionary base leaves the
    // description and the table and view lists abstract. Calling any of them throws
    // EAbstractError.
    EXPECT_THROW(uni.GetSchemas(), EAbstractError);
    EXPECT_THROW(uni.GetDefaultSchema(), EAbstractError);
    TDBDictionary base;
    base.SetConnection(&conn);
    EXPECT_THROW(base.GetConnectionDescription(), EAbstractError);
    EXPECT_THROW(base.GetTables(QString()), EAbstractError);
    EXPECT_THROW(base.GetViews(QString()), EAbstractError);
}

// ---- live -------------------------------------------------------------------------

namespace {

using testenv::Backend;

// The exact-number type each kind takes, as its dictionary names it back.
QString amountType(const Backend &b)
{
    // PostgreSQL names the decimal(18,2) column back as numeric(18,2).
    return QString::fromLatin1(b.label).contains(u"Postgre") ? QStringLiteral("numeric(18,2)")
                                                             : QStringLiteral("decimal(18,2)");
}

class LiveDictionary : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        const Backend &b = GetParam();
        // Runs before each test for each backend, giving the connection a database path in a fresh
        // temp dir.
        conn = testenv::connect(b, QDir(testenv::makeTempDir()).filePath(QStringLiteral("d.db")));
        dict.SetConnection(conn.get());
        // A hostile name: blank, single and double quote.
        table = testenv::uniqueName(QStringLiteral("qv o'd\"x"));
        view = testenv::uniqueName(QStringLiteral("qvv"));
        // Placeholders: %1 is the table, %2 the "file name" column, and %3 to %6 the backend's
        // integer, decimal, blob and text types.
        conn->ExecSQL(
            QStringLiteral("create table %1 (id %3 primary key, %2 varchar(40) not null, amount %4, data %5, note %6)")
                .arg(dict.QuoteName(table), dict.QuoteName(QStringLiteral("file name")), QString::fromLatin1(b.intType),
                     amountType(b), QString::fromLatin1(b.blobType), QString::fromLatin1(b.clobType)));
        // A unique index on the one column with a blank in its name, plus the plain two-column
        // index below, give both index kinds for the checks.
        conn->ExecSQL(QStringLiteral("create unique index %1 on %2 (%3)")
                          .arg(dict.QuoteName(testenv::uniqueName(QStringLiteral("ux"))), dict.QuoteName(table),
                               dict.QuoteName(QStringLiteral("file name"))));
        conn->ExecSQL(QStringLiteral("create index %1 on %2 (amount, id)")
                          .arg(dict.QuoteName(testenv::uniqueName(QStringLiteral("ix"))), dict.QuoteName(table)));
        conn->ExecSQL(QStringLiteral("create view %1 as select id, data from %2")
                          .arg(dict.QuoteName(view), dict.QuoteName(table)));
        // The schema to pass: none for SQLite, the MariaDB database name for the MySQL provider,
        // and "public" otherwise.
        schema = QString::fromLatin1(GetParam().label) == u"SQLite" ? QString()
            : QString::fromLatin1(GetParam().provider) == u"MySQL"  ? testenv::mariadb().database
                                                                    : QStringLiteral("public");
    }
    void TearDown() override
    {
        // There is nothing to drop when SetUp failed to connect. The view goes first because it
        // depends on the table.
        if (!conn || !conn->Connected())
            return;
        conn->ExecSQL(QStringLiteral("drop view %1").arg(dict.QuoteName(view)));
        conn->ExecSQL(QStringLiteral("drop table %1").arg(dict.QuoteName(table)));
    }
    std::unique_ptr<TUniConnection> conn;
    TUniDBDictionary dict;
    QString table, view, schema;
};

} // namespace

TEST_P(LiveDictionary, TablesViewsAndTableInfoOfAHostileName)
{
    // The table must appear only in GetTables, and the view only in GetViews.
    EXPECT_TRUE(dict.GetTables(schema).contains(table)) << dict.GetTables(schema).join(u',').toStdString();
    EXPECT_FALSE(dict.GetTables(schema).contains(view));
    EXPECT_TRUE(dict.GetViews(schema).contains(view));

    const std::unique_ptr<TTableInfo> info = dict.GetTableInfo(schema, table);
    EXPECT_EQ(info->FieldNames, QStringList({"id", "file name", "amount", "data", "note"}));
    EXPECT_EQ(StringsValue(info->FieldTypes, QStringLiteral("file name")), QStringLiteral("varchar(40)"));
    EXPECT_EQ(StringsValue(info->FieldTypes, QStringLiteral("amount")), amountType(GetParam()));
    // "-1" marks a NOT NULL column and "0" a nullable one.
    EXPECT_EQ(StringsValue(info->NotNulls, QStringLiteral("file name")), QStringLiteral("-1"));
    EXPECT_EQ(StringsValue(info->NotNulls, QStringLiteral("note")), QStringLiteral("0"));
    QStringList uniqueKinds, indexColumns;
    // Index-column lines are "index=columns". Only the column part is compared because the index
    // names are made unique per run.
    for (const QString &line : std::as_const(info->IndexColumns))
        indexColumns << StringsValueOf(line);
    EXPECT_TRUE(indexColumns.contains(QStringLiteral("file name"))) << indexColumns.join(u'|').toStdString();
    EXPECT_TRUE(indexColumns.contains(QStringLiteral("amount,id"))) << indexColumns.join(u'|').toStdString();
    const QStringList unique = dict.GetUniqueIndexFields(schema, table);
    EXPECT_TRUE(unique.contains(QStringLiteral("file name")));
    EXPECT_FALSE(unique.contains(QStringLiteral("amount")));
}

TEST_P(LiveDictionary, RecordCountsAndUnknownTotals)
{
    conn->ExecSQL(QStringLiteral("insert into %1 (id, %2) values (1, 'a')")
                      .arg(dict.QuoteName(table), dict.QuoteName(QStringLiteral("file name"))));
    conn->ExecSQL(QStringLiteral("insert into %1 (id, %2) values (2, 'b')")
                      .arg(dict.QuoteName(table), dict.QuoteName(QStringLiteral("file name"))));
    // A trailing comment, and a where clause ending in a semicolon, are both handled: the counts
    // are 2, then 1.
    EXPECT_EQ(dict.GetRecordCount(dict.GetSelectAllSQL(QString(), table) + QStringLiteral(" -- trailing comment")), 2);
    EXPECT_EQ(dict.GetRecordCount(dict.GetSelectAllSQL(QString(), table) + QStringLiteral(" where id > 1;")), 1);
    // Text that is not valid SQL and a missing table both give -1 instead of throwing.
    EXPECT_EQ(dict.GetRecordCount(QStringLiteral("selec nonsense from")), -1);
    EXPECT_EQ(dict.GetRecordCount(QStringLiteral("select * from no_such_table_qv")), -1);
}

TEST_P(LiveDictionary, FieldListsSplitLobColumns)
{
    TTableFieldTypesInfo lists;
    // Splits the columns into AllFields, LobFields (the blob and text columns) and OtherFields. On
    // SQLite, a rowid column is added to AllFields and OtherFields.
    lists.LoadFromTable(conn.get(), &dict, QString(), table);
    const bool sqlite = QString::fromLatin1(GetParam().label) == u"SQLite";
    QStringList all = {"id", "file name", "amount", "data", "note"};
    QStringList other = {"id", "file name", "amount"};
    if (sqlite) {
        all << QStringLiteral("rowid");
        other << QStringLiteral("rowid");
    }
    EXPECT_EQ(lists.AllFields, all);
    EXPECT_EQ(lists.LobFields, QStringList({"data", "note"}));
    EXPECT_EQ(lists.OtherFields, other);

    // Views have no rowid: the column list falls back to the view's own columns.
    lists.LoadFromTable(conn.get(), &dict, QString(), view);
    EXPECT_EQ(lists.AllFields, QStringList({"id", "data"}));
    EXPECT_EQ(lists.LobFields, QStringList({"data"}));

    // The same split, taken from a query's result columns. With no blob or text column, LobFields
    // stays empty.
    TQueryFieldTypesInfo query;
    query.SetConnection(conn.get());
    query.LoadFromSQL(QStringLiteral("select id, amount from %1").arg(dict.QuoteName(table)));
    EXPECT_TRUE(query.LobFields.isEmpty());
    EXPECT_EQ(query.OtherFields, QStringList({"id", "amount"}));
}

TEST_P(LiveDictionary, SqlExecutorRaisesTheFirstFailingStatement)
{
    TUniSqlExecutor exec;
    exec.SetConnection(conn.get());
    const QString t = dict.QuoteName(table);
    // Statements are separated by ";\n" and run in order; success returns true.
    EXPECT_TRUE(exec.Execute(QStringLiteral("insert into %1 (id, %2) values (5, 'x');\ndelete from %1 where id = 5;")
                                 .arg(t, dict.QuoteName(QStringLiteral("file name")))));
    // The second statement fails and the exception names its table. The count of 1 below shows the
    // run stopped at that statement.
    try {
        exec.Execute(
            QStringLiteral("insert into %1 (id, %2) values (6, 'y');\ninsert into no_such_table_qv values (1);\n"
                           "insert into %1 (id, %2) values (7, 'z');")
                .arg(t, dict.QuoteName(QStringLiteral("file name"))));
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("no_such_table_qv"), Qt::CaseInsensitive)) << e.what();
    }
    EXPECT_EQ(dict.GetRecordCount(QStringLiteral("select * from %1 where id in (6, 7)").arg(t)), 1);
}

// Runs the suite for each backend named here that testenv::backends yields; the label becomes the
// test-name suffix.
INSTANTIATE_TEST_SUITE_P(Dictionary, LiveDictionary,
                         ::testing::ValuesIn(testenv::backends({"SQLite", "PostgreSQL", "MariaDB", "OdbcPostgres"})),
                         [](const ::testing::TestParamInfo<Backend> &info) { return std::string(info.param.label); });

TEST(FieldTypesInfo, SqliteWithoutRowidTableFallsBackToItsColumns)
{
    TUniConnection conn(QStringLiteral("SQLite"));
    conn.SetDatabase(QDir(testenv::makeTempDir()).filePath(QStringLiteral("w.db")));
    conn.SpecificOptions().SetValue(QStringLiteral("ForceCreateDatabase"), QStringLiteral("True"));
    conn.Connect();
    // A WITHOUT ROWID table has no rowid, so no rowid column may be added to the lists.
    conn.ExecSQL(QStringLiteral("create table w (k varchar(20) primary key, v blob) without rowid"));
    TUniDBDictionary dict;
    dict.SetConnection(&conn);
    TTableFieldTypesInfo lists;
    lists.LoadFromTable(&conn, &dict, QString(), QStringLiteral("w"));
    // Only the table's own columns appear in the lists.
    EXPECT_EQ(lists.AllFields, QStringList({"k", "v"}));
    EXPECT_EQ(lists.LobFields, QStringList({"v"}));
    EXPECT_EQ(lists.OtherFields, QStringList({"k"}));
    // A table that is not there still fails.
    EXPECT_THROW(lists.LoadFromTable(&conn, &dict, QString(), QStringLiteral("nope")), EDatabaseError);
}
