// Table creators: the statements of all nine database types for one table
// design, name cleaning and checks, safe defaults, and the statements run on
// the live databases and read back from their catalogs.
#include "db/UDBImportSettings.h"
#include "db/USqlExecutor.h"
#include "db/UTableCreator.h"
#include "db/UTableInfo.h"
#include "platform/Exceptions.h"
#include "platform/URttiUtil.h"
#include "support/LiveServers.h"
#include "support/QtPrinters.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Builds a creator through the class registry from a name of the form
// U<key>TableCreator.T<key>TableCreator. For example, the key "Sqlite" gives
// "USqliteTableCreator.TSqliteTableCreator". The returned raw pointer is handed straight to a
// unique_ptr, so each test owns and frees its creator.
std::unique_ptr<TTableCreator> creator(const QString &key)
{
    return std::unique_ptr<TTableCreator>(
        TRttiUtil::CreateObjectAs<TTableCreator>(QStringLiteral("U%1TableCreator.T%1TableCreator").arg(key)));
}

// One column of a design: name, type, not null, key, identity, default.
struct Col {
    // An empty type adds no FieldTypes entry for the column, so the creator falls back to its
    // default type; the "note" column of the shared design relies on this.
    QString name, type;
    bool notNull = false, key = false, identity = false;
    QString def = QString();
};
// The columns text is a comma-separated list that is passed through as written, such as
// "title,created". The unique flag picks the UNIQUE or NON_UNIQUE kind.
struct Idx {
    QString name, columns;
    bool unique = false;
};

// Turns the compact column and index lists into the "name=value" string lists that TTableInfo
// holds, with one entry per column in each flag list. A flag is written as "-1" for true and "0"
// for false. For example, a key column "id" adds "id=-1" to PrimaryKeys and "id=0" to
// AutoIncrements. Types and defaults are listed only when they are non-empty.
std::unique_ptr<TTableInfo> design(const QString &schema, const QString &table, const QList<Col> &cols,
                                   const QList<Idx> &indexes = {})
{
    auto info = std::make_unique<TTableInfo>();
    info->Schema = schema;
    info->TableName = table;
    for (const Col &c : cols) {
        info->FieldNames << c.name;
        // Leaving the type out, rather than writing "note=", is what lets the creator use its
        // DefaultFieldType for that column.
        if (!c.type.isEmpty())
            info->FieldTypes << c.name + QLatin1Char('=') + c.type;
        // "-1" is one of the texts that ReadFlag takes as true, as the FlagTexts test checks.
        info->NotNulls << c.name + (c.notNull ? QStringLiteral("=-1") : QStringLiteral("=0"));
        info->PrimaryKeys << c.name + (c.key ? QStringLiteral("=-1") : QStringLiteral("=0"));
        info->AutoIncrements << c.name + (c.identity ? QStringLiteral("=-1") : QStringLiteral("=0"));
        if (!c.def.isEmpty())
            info->DefaultValues << c.name + QLatin1Char('=') + c.def;
    }
    for (const Idx &i : indexes) {
        // Index entries are keyed by index name, so IndexColumns and IndexKinds pair up by that
        // name, not by position.
        info->IndexColumns << i.name + QLatin1Char('=') + i.columns;
        info->IndexKinds << i.name + (i.unique ? QStringLiteral("=UNIQUE") : QStringLiteral("=NON_UNIQUE"));
    }
    return info;
}

// The shared design in each database's types: identity key, LOB, text with a
// default holding a quote, number with a default, date with a default, a
// user's not-null column, and four indexes (one covered by the key).
struct Types {
    // key selects both the creator and the matching kExpected row. The other fields are that
    // database's spelling of each column type.
    const char *key, *id, *lob, *text, *num, *date;
    // Only where this is true is the "id" column marked auto-increment; for the other types the
    // key is a plain column.
    bool identity;
};
// The order must match kExpected, which the first test asserts. Later tests also pick rows by
// position: 8 is Sqlite, 7 is Postgres and 4 is Mysql.
const Types kTypes[] = {
    {"Access", "AutoNumber", "OLE Object", "Text(255)", "Number", "DateTime", false},
    {"DB2", "integer", "blob", "varchar(255)", "decimal(18, 2)", "timestamp", true},
    {"DBF", "Integer", "General", "Varchar(254)", "Numeric", "Date", false},
    {"MsSql", "int", "varbinary(MAX)", "nvarchar(255)", "decimal(18, 2)", "datetime", true},
    {"Mysql", "int", "longblob", "varchar(255)", "decimal(18, 2)", "datetime", true},
    {"ODBC", "int", "blob", "varchar(255)", "numeric(18, 2)", "date", false},
    {"Oracle", "number", "blob", "nvarchar2(255)", "number", "date", false},
    {"Postgres", "integer", "bytea", "varchar(255)", "numeric", "timestamp", false},
    {"Sqlite", "INTEGER", "BLOB", "NVARCHAR(255)", "NUMERIC", "DATETIME", true},
};

std::unique_ptr<TTableInfo> sharedDesign(const Types &t, const QString &table)
{
    // "id" is given as key but not as not null, and "amount" is not marked not null. The expected
    // texts still show "not null" on both for every type except DBF, so the creator adds these
    // flags. "note" has no type and so takes each creator's default type.
    return design(QString(), table,
                  {{QStringLiteral("id"), QString::fromUtf8(t.id), false, true, t.identity, QString()},
                   {QStringLiteral("body"), QString::fromUtf8(t.lob)},
                   {QStringLiteral("title"), QString::fromUtf8(t.text), true, false, false, QStringLiteral("it's")},
                   {QStringLiteral("amount"), QString::fromUtf8(t.num), false, false, false, QStringLiteral("12.5")},
                   {QStringLiteral("created"), QString::fromUtf8(t.date), false, false, false, QStringLiteral("now")},
                   {QStringLiteral("note"), QString()}},
                  {{QStringLiteral("ix_title"), QStringLiteral("title")},
                   {QStringLiteral("ux_amount"), QStringLiteral("amount"), true},
                   {QStringLiteral("ix_multi"), QStringLiteral("title,created")},
                   {QStringLiteral("ix_key"), QStringLiteral("id,title")}});
}

// text is the full GetSQLText output: the create table statement, then one statement per emitted
// index, each line ending in CRLF.
struct Expected {
    const char *key;
    const char *text;
};
// Differences the texts pin down: DB2, Oracle, Postgres and Sqlite append "_docs" to index names.
// Access and DBF drop every default, and DBF also drops not null. The "now" default becomes
// CURRENT_TIMESTAMP, NOW(), sysdate or now() in DB2, Mysql, Oracle and Postgres, but stays the
// literal 'now' elsewhere. Sqlite declares the key on the identity column with no constraint line.
// ix_key never appears.
const Expected kExpected[] = {
    {"Access",
     "create table [docs] (\r\n"
     "[id] Counter not null ,\r\n"
     "[body] LONGBINARY,\r\n"
     "[title] Text(255) not null ,\r\n"
     "[amount] Number not null ,\r\n"
     "[created] DateTime,\r\n"
     "[note] Text(255),\r\n"
     "CONSTRAINT pk_docs PRIMARY KEY([id])\r\n"
     ")\r\n"
     "create index ix_title on [docs] ([title])\r\n"
     "create unique index ux_amount on [docs] ([amount])\r\n"
     "create index ix_multi on [docs] ([title],[created])\r\n"},
    {"DB2",
     "create table \"docs\" (\r\n"
     "\"id\" integer not null  generated by default as identity (start with 1 increment by 1),\r\n"
     "\"body\" blob,\r\n"
     "\"title\" varchar(255) DEFAULT 'it''s'  not null ,\r\n"
     "\"amount\" decimal(18, 2) DEFAULT '12.5'  not null ,\r\n"
     "\"created\" timestamp DEFAULT CURRENT_TIMESTAMP ,\r\n"
     "\"note\" varchar(255),\r\n"
     "CONSTRAINT pk_docs PRIMARY KEY(\"id\")\r\n"
     ")\r\n"
     "create index ix_title_docs on \"docs\" (\"title\")\r\n"
     "create unique index ux_amount_docs on \"docs\" (\"amount\")\r\n"
     "create index ix_multi_docs on \"docs\" (\"title\",\"created\")\r\n"},
    {"DBF",
     "create table docs (\r\n"
     "id Integer,\r\n"
     "body General,\r\n"
     "title Varchar(254),\r\n"
     "amount Numeric,\r\n"
     "created Date,\r\n"
     "note Varchar(254),\r\n"
     "CONSTRAINT pk_docs PRIMARY KEY(id)\r\n"
     ")\r\n"
     "create index ix_title on docs (title)\r\n"
     "create unique index ux_amount on docs (amount)\r\n"
     "create index ix_multi on docs (title,created)\r\n"},
    {"MsSql",
     "create table [docs] (\r\n"
     "[id] int not null  IDENTITY,\r\n"
     "[body] varbinary(MAX),\r\n"
     "[title] nvarchar(255) DEFAULT 'it''s'  not null ,\r\n"
     "[amount] decimal(18, 2) DEFAULT '12.5'  not null ,\r\n"
     "[created] datetime DEFAULT 'now' ,\r\n"
     "[note] nvarchar(255),\r\n"
     "CONSTRAINT pk_docs PRIMARY KEY([id])\r\n"
     ")\r\n"
     "create index ix_title on [docs] ([title])\r\n"
     "create unique index ux_amount on [docs] ([amount])\r\n"
     "create index ix_multi on [docs] ([title],[created])\r\n"},
    {"Mysql",
     "create table `docs` (\r\n"
     "`id` int not null  AUTO_INCREMENT,\r\n"
     "`body` longblob,\r\n"
     "`title` varchar(255) DEFAULT 'it''s'  not null ,\r\n"
     "`amount` decimal(18, 2) DEFAULT '12.5'  not null ,\r\n"
     "`created` datetime DEFAULT NOW() ,\r\n"
     "`note` varchar(255),\r\n"
     "CONSTRAINT pk_docs PRIMARY KEY(`id`)\r\n"
     ") default charset utf8mb4 COLLATE utf8mb4_general_ci\r\n"
     "create index ix_title on `docs` (`title`)\r\n"
     "create unique index ux_amount on `docs` (`amount`)\r\n"
     "create index ix_multi on `docs` (`title`,`created`)\r\n"},
    {"ODBC",
     "create table docs (\r\n"
     "id int not null ,\r\n"
     "body blob,\r\n"
     "title varchar(255) DEFAULT 'it''s'  not null ,\r\n"
     "amount numeric(18, 2) DEFAULT '12.5'  not null ,\r\n"
     "created date DEFAULT 'now' ,\r\n"
     "note varchar(255),\r\n"
     "CONSTRAINT pk_docs PRIMARY KEY(id)\r\n"
     ")\r\n"
     "create index ix_title on docs (title)\r\n"
     "create unique index ux_amount on docs (amount)\r\n"
     "create index ix_multi on docs (title,created)\r\n"},
    {"Oracle",
     "create table \"docs\" (\r\n"
     "\"id\" number not null ,\r\n"
     "\"body\" blob,\r\n"
     "\"title\" nvarchar2(255) DEFAULT 'it''s'  not null ,\r\n"
     "\"amount\" number DEFAULT '12.5'  not null ,\r\n"
     "\"created\" date DEFAULT sysdate ,\r\n"
     "\"note\" nvarchar2(255),\r\n"
     "CONSTRAINT pk_docs PRIMARY KEY(\"id\")\r\n"
     ")\r\n"
     "create index ix_title_docs on \"docs\" (\"title\")\r\n"
     "create unique index ux_amount_docs on \"docs\" (\"amount\")\r\n"
     "create index ix_multi_docs on \"docs\" (\"title\",\"created\")\r\n"},
    {"Postgres",
     "create table \"docs\" (\r\n"
     "\"id\" integer not null ,\r\n"
     "\"body\" bytea,\r\n"
     "\"title\" varchar(255) DEFAULT 'it''s'  not null ,\r\n"
     "\"amount\" numeric DEFAULT '12.5'  not null ,\r\n"
     "\"created\" timestamp DEFAULT now() ,\r\n"
     "\"note\" varchar(255),\r\n"
     "CONSTRAINT pk_docs PRIMARY KEY(\"id\")\r\n"
     ")\r\n"
     "create index ix_title_docs on \"docs\" (\"title\")\r\n"
     "create unique index ux_amount_docs on \"docs\" (\"amount\")\r\n"
     "create index ix_multi_docs on \"docs\" (\"title\",\"created\")\r\n"},
    {"Sqlite",
     "create table [docs] (\r\n"
     "[id] INTEGER not null  PRIMARY KEY AUTOINCREMENT,\r\n"
     "[body] BLOB,\r\n"
     "[title] NVARCHAR(255) DEFAULT 'it''s'  not null ,\r\n"
     "[amount] NUMERIC DEFAULT '12.5'  not null ,\r\n"
     "[created] DATETIME DEFAULT 'now' ,\r\n"
     "[note] NVARCHAR(255)\r\n"
     ")\r\n"
     "create index ix_title_docs on [docs] ([title])\r\n"
     "create unique index ux_amount_docs on [docs] ([amount])\r\n"
     "create index ix_multi_docs on [docs] ([title],[created])\r\n"},
};

// Runs statements on a Qt SQL connection, raising the server's message.
class TQtSqlExecutor : public TSqlExecutor {
public:
    // QSqlDatabase is a handle to the named connection, so the executor uses whichever connection
    // the test opened and does not open it itself.
    explicit TQtSqlExecutor(QSqlDatabase db) : m_db(db) {}
    bool Execute(const QString &sql) override
    {
        QSqlQuery q(m_db);
        // A failing statement raises EDatabaseError carrying the driver's text instead of
        // returning false. CreateTable therefore sees an exception, and the live tests see the
        // server's message.
        if (!q.exec(sql))
            throw EDatabaseError(q.lastError().text());
        return true;
    }

private:
    QSqlDatabase m_db;
};

// Records statements and answers false, when asked to.
class TRecordingExecutor : public TSqlExecutor {
public:
    // Every statement is recorded, including the one that is refused. This lets the tests count
    // how far CreateTable got before it stopped.
    bool Execute(const QString &sql) override
    {
        statements << sql;
        return !refuse;
    }
    QStringList statements;
    bool refuse = false;
};

} // namespace

TEST(TableCreator, StatementsOfEveryDatabaseType)
{
    // The loop pairs the two tables by index, so a missing or reordered row would compare one
    // database's output against another's text.
    ASSERT_EQ(std::size(kExpected), std::size(kTypes));
    for (size_t i = 0; i < std::size(kTypes); ++i) {
        const Types &t = kTypes[i];
        ASSERT_STREQ(kExpected[i].key, t.key);
        auto c = creator(QString::fromUtf8(t.key));
        auto info = sharedDesign(t, QStringLiteral("docs"));
        // The creator keeps a pointer to the description rather than a copy, and BuildSQL may
        // write back into it. The unique_ptr must therefore live until the creator is done.
        c->SetTableInfo(info.get());
        c->BuildSQL();
        // GetSQLText joins SQL(), the create table statement alone, with ExtraStatements, the
        // index statements, and ends each with CRLF.
        EXPECT_EQ(c->GetSQLText(), QString::fromUtf8(kExpected[i].text)) << t.key;
    }
}

TEST(TableCreator, TypeListsDefaultsAndCapabilities)
{
    // types is the number of entries in FieldTypes. maxTable and maxField are the name length
    // limits that the Normalize and Check methods enforce. perTable says whether index names stay
    // as given (true) or get the table name appended (false).
    struct Case {
        const char *key;
        int types;
        const char *defaultType;
        int maxTable, maxField;
        bool identity, defaults, notNull, perTable;
    };
    const Case cases[] = {
        {"Access", 12, "Text(255)", 255, 64, false, false, true, true},
        {"DB2", 20, "varchar(255)", 255, 255, true, true, true, false},
        {"DBF", 12, "Varchar(254)", 255, 10, false, false, false, true},
        {"MsSql", 29, "nvarchar(255)", 255, 128, true, true, true, true},
        {"Mysql", 32, "varchar(255)", 64, 64, true, true, true, true},
        {"ODBC", 32, "varchar(255)", 255, 255, false, true, true, true},
        {"Oracle", 16, "nvarchar2(255)", 30, 30, false, true, true, false},
        {"Postgres", 31, "varchar(255)", 255, 63, false, true, true, false},
        {"Sqlite", 14, "NVARCHAR(255)", 255, 255, true, true, true, false},
    };
    for (const Case &c : cases) {
        auto tc = creator(QString::fromUtf8(c.key));
        EXPECT_EQ(tc->FieldTypes().size(), c.types) << c.key;
        // The default type must be one of the listed types, so a design that omits a type still
        // names a type the database knows.
        EXPECT_TRUE(tc->FieldTypes().contains(tc->DefaultFieldType())) << c.key;
        EXPECT_EQ(tc->DefaultFieldType(), QString::fromUtf8(c.defaultType)) << c.key;
        EXPECT_EQ(tc->GetMaxTableNameLength(), c.maxTable) << c.key;
        EXPECT_EQ(tc->GetMaxFieldNameLength(), c.maxField) << c.key;
        EXPECT_EQ(tc->SupportsAutoIncrement(), c.identity) << c.key;
        EXPECT_EQ(tc->SupportsDefaultValue(), c.defaults) << c.key;
        EXPECT_EQ(tc->SupportsNotNull(), c.notNull) << c.key;
        // Only DBF reports no index support; every other key is expected to report true.
        EXPECT_EQ(tc->SupportsIndexes(), QLatin1String(c.key) != QLatin1String("DBF")) << c.key;
        EXPECT_EQ(tc->IsIndexNamePerTable(), c.perTable) << c.key;
        // Each creator pairs with the helper class named after the same key, such as
        // TOracleDBHelper for "Oracle".
        EXPECT_EQ(tc->DBHelper()->ClassName(), QStringLiteral("T%1DBHelper").arg(QString::fromUtf8(c.key)));
    }
    EXPECT_EQ(creator(QStringLiteral("ODBC"))->FieldTypes(), creator(QStringLiteral("Mysql"))->FieldTypes());
    EXPECT_EQ(creator(QStringLiteral("DB2"))->LobTypes(),
              (QStringList{"blob", "clob", "dbclob", "long varchar", "long vargraphic"}));
    // Only nvarchar(MAX) counts as a MsSql LOB type here; varbinary(MAX), the LOB type used in
    // kTypes, is not in the list.
    EXPECT_FALSE(creator(QStringLiteral("MsSql"))->LobTypes().contains(QStringLiteral("varbinary(MAX)")));
    EXPECT_TRUE(creator(QStringLiteral("MsSql"))->LobTypes().contains(QStringLiteral("nvarchar(MAX)")));
}

TEST(TableCreator, NameCleaningAndChecks)
{
    auto sqlite = creator(QStringLiteral("Sqlite"));
    // Surrounding blanks are trimmed. The dot becomes "_", the run " (" becomes a single "_", and
    // the closing parenthesis at the end leaves nothing, giving "a_b_c".
    EXPECT_EQ(sqlite->NormalizeFieldName(QStringLiteral("  a.b (c)  ")), QStringLiteral("a_b_c"));
    // The tab, double quotes and brackets are dropped, the blank and "/" become "_", and "<" and
    // ">" are kept.
    EXPECT_EQ(sqlite->NormalizeTableName(QStringLiteral("\t\"[x]\" y<br/>z")), QStringLiteral("x_y<br_>z"));
    // The two escaped characters become underscores, just as ASCII parentheses would. The trailing
    // "'#$" run leaves a single "_".
    EXPECT_EQ(sqlite->NormalizeTableName(QStringLiteral("p\uFF08q\uFF09'#$")), QStringLiteral("p_q_"));
    // DB2 upper-cases names, and the ß stays a single character rather than expanding.
    EXPECT_EQ(creator(QStringLiteral("DB2"))->NormalizeTableName(QStringLiteral("Straße ab")),
              QStringLiteral("STRAßE_AB"));
    // Case is folded per database: Oracle and DB2 go upper, while Mysql and Postgres go lower, for
    // both field and table names.
    EXPECT_EQ(creator(QStringLiteral("Oracle"))->NormalizeFieldName(QStringLiteral("mixed")), QStringLiteral("MIXED"));
    EXPECT_EQ(creator(QStringLiteral("Mysql"))->NormalizeFieldName(QStringLiteral("MiXed")), QStringLiteral("mixed"));
    EXPECT_EQ(creator(QStringLiteral("Postgres"))->NormalizeTableName(QStringLiteral("MiXed")),
              QStringLiteral("mixed"));
    // Normalizing truncates to the limit instead of rejecting the name: 12 characters become 10
    // for DBF, and 31 become 30 for Oracle, upper-cased as well.
    EXPECT_EQ(creator(QStringLiteral("DBF"))->NormalizeFieldName(QStringLiteral("abcdefghijkl")),
              QStringLiteral("abcdefghij"));
    EXPECT_EQ(creator(QStringLiteral("Oracle"))->NormalizeTableName(QString(31, QLatin1Char('t'))),
              QString(30, QLatin1Char('T')));

    // A check returns an error text, or an empty string when the name passes. The rejected
    // characters are listed inside the quotes with blanks around them, here the blank and "(".
    EXPECT_EQ(sqlite->CheckTableName(QStringLiteral("a b(c")),
              QStringLiteral("Table Name can not contain char \" (    \"."));
    EXPECT_EQ(sqlite->CheckFieldName(QStringLiteral("ok_name")), QString());
    EXPECT_EQ(sqlite->CheckFieldName(QStringLiteral("a;b")),
              QStringLiteral("Field Name can not contain char \" ;  \"."));
    // Sqlite accepts brackets in an index name, although table name cleaning strips them.
    EXPECT_EQ(sqlite->CheckIndexName(QStringLiteral("[ix]")), QString());
    EXPECT_EQ(creator(QStringLiteral("Oracle"))->CheckTableName(QString(31, QLatin1Char('t'))),
              QStringLiteral("Table Name length can not > 30."));
    // The length check uses the same limits as normalizing; DBF index names are bounded at 10 just
    // like its field names.
    EXPECT_EQ(creator(QStringLiteral("DBF"))->CheckFieldName(QString(11, QLatin1Char('f'))),
              QStringLiteral("Field Name length can not > 10."));
    EXPECT_EQ(creator(QStringLiteral("DBF"))->CheckIndexName(QString(11, QLatin1Char('f'))),
              QStringLiteral("Index Name length can not > 10."));
}

TEST(TableCreator, FlagTexts)
{
    // Any nonzero number text counts as true, as does "true" in either case. Words such as "yes",
    // the empty string, "0" and "False" read as false.
    const std::pair<const char *, bool> cases[] = {{"-1", true},     {"1", true},    {"2", true},
                                                   {"True", true},   {"true", true}, {"0", false},
                                                   {"False", false}, {"", false},    {"yes", false}};
    for (const auto &[text, value] : cases)
        EXPECT_EQ(TTableCreator::ReadFlag(QString::fromUtf8(text)), value) << text;
}

TEST(TableCreator, KeysNotNullAndIdentity)
{
    // Two key columns and a table name with a blank and a hyphen.
    auto c = creator(QStringLiteral("MsSql"));
    // Two key columns give a composite constraint. The schema "dbo" is quoted separately as
    // "[dbo].", and the constraint name drops the blank and turns the hyphen into "_": "my-table
    // x" becomes pk_my_tablex.
    auto info = design(QStringLiteral("dbo"), QStringLiteral("my-table x"),
                       {{QStringLiteral("a"), QStringLiteral("int"), false, true},
                        {QStringLiteral("b"), QStringLiteral("int"), false, true},
                        {QStringLiteral("c"), QStringLiteral("int"), true},
                        {QStringLiteral("d"), QStringLiteral("int")}});
    c->SetTableInfo(info.get());
    c->BuildSQL();
    EXPECT_EQ(
        c->GetSQLText(),
        QStringLiteral("create table [dbo].[my-table x] (\r\n[a] int not null ,\r\n[b] int not null ,\r\n"
                       "[c] int not null ,\r\n[d] int,\r\nCONSTRAINT pk_my_tablex PRIMARY KEY([a],[b])\r\n)\r\n"));
    // Key columns are marked not null in the description; the user's own choices stay.
    EXPECT_EQ(info->NotNulls, (QStringList{"a=-1", "b=-1", "c=-1", "d=0"}));

    // An SQLite identity column declares the key itself; another key column
    // cannot join it and is refused rather than silently dropped.
    auto s = creator(QStringLiteral("Sqlite"));
    // "id" is both key and identity, and "k" is a second key. BuildSQL must throw an Exception
    // whose message names "id" in double quotes and mentions k.
    auto bad = design(QString(), QStringLiteral("t"),
                      {{QStringLiteral("id"), QStringLiteral("INTEGER"), false, true, true},
                       {QStringLiteral("k"), QStringLiteral("TEXT"), false, true}});
    s->SetTableInfo(bad.get());
    try {
        s->BuildSQL();
        FAIL();
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("\"id\""))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("k"))) << e.message().toStdString();
    }
    // A default that mentions PRIMARY KEY does not suppress the key constraint.
    auto p = creator(QStringLiteral("Postgres"));
    // The key-constraint check must look at the key flags, not search the statement text for
    // "PRIMARY KEY". Here "v" only carries that phrase as a default.
    auto tricky =
        design(QString(), QStringLiteral("t"),
               {{QStringLiteral("k"), QStringLiteral("integer"), false, true},
                {QStringLiteral("v"), QStringLiteral("text"), false, false, false, QStringLiteral("PRIMARY KEY")}});
    p->SetTableInfo(tricky.get());
    p->BuildSQL();
    // SQL() is the create table statement alone, without the CRLF that GetSQLText adds after it.
    EXPECT_TRUE(p->SQL().endsWith(QStringLiteral("CONSTRAINT pk_t PRIMARY KEY(\"k\")\r\n)"))) << p->SQL().toStdString();

    // Empty column list.
    auto empty = design(QString(), QStringLiteral("t"), {});
    // The same Sqlite creator is reused after a failed BuildSQL; a new description and BuildSQL
    // call are enough to get fresh output.
    s->SetTableInfo(empty.get());
    s->BuildSQL();
    // With no columns there is neither a column line nor a key constraint, only the header and the
    // closing parenthesis.
    EXPECT_EQ(s->GetSQLText(), QStringLiteral("create table [t] (\r\n)\r\n"));
}

TEST(TableCreator, IndexNames)
{
    // Schema-wide names get the table name; one already ending in it keeps its name.
    auto pg = creator(QStringLiteral("Postgres"));
    // For Postgres, "ix" gains "_t". "ixb_T" already ends in "_t" when case is ignored, so it
    // stays. "i x.y" loses its blank and turns its dot into "_", becoming "ix_y", then gains "_t".
    auto info =
        design(QString(), QStringLiteral("t"),
               {{QStringLiteral("a"), QStringLiteral("integer")}, {QStringLiteral("b"), QStringLiteral("integer")}},
               {{QStringLiteral("ix"), QStringLiteral("a")},
                {QStringLiteral("ixb_T"), QStringLiteral("b")},
                {QStringLiteral("i x.y"), QStringLiteral("a,b"), true}});
    pg->SetTableInfo(info.get());
    pg->BuildSQL();
    EXPECT_EQ(pg->ExtraStatements(),
              (QStringList{"create index ix_t on \"t\" (\"a\")", "create index ixb_T on \"t\" (\"b\")",
                           "create unique index ix_y_t on \"t\" (\"a\",\"b\")"}));
    auto ms = creator(QStringLiteral("MsSql"));
    ms->SetTableInfo(info.get());
    ms->BuildSQL();
    // MsSql names indexes per table, so the same design keeps "ix" unchanged.
    EXPECT_EQ(ms->ExtraStatements().first(), QStringLiteral("create index ix on [t] ([a])"));

    // Names that clean to the same text become different.
    auto dup = design(QString(), QStringLiteral("t"), {{QStringLiteral("a"), QStringLiteral("integer")}},
                      {{QStringLiteral("idx a"), QStringLiteral("a")},
                       {QStringLiteral("idxa"), QStringLiteral("a")},
                       {QStringLiteral("i dxa"), QStringLiteral("a")},
                       {QStringLiteral("i x"), QStringLiteral("a")}});
    ms->SetTableInfo(dup.get());
    ms->BuildSQL();
    QStringList names;
    for (const QString &st : ms->ExtraStatements())
        names << st.section(QLatin1Char(' '), 2, 2);
    ASSERT_EQ(names.size(), 4);
    EXPECT_EQ(names.at(0), QStringLiteral("idxa"));
    // Only distinctness is asserted for the renamed duplicates, so the exact way a clash is
    // resolved may change without breaking this test.
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 4) << names.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(names.at(3), QStringLiteral("ix"));
    // A hostile index name is quoted, not pasted.
    auto hostile = design(QString(), QStringLiteral("t"), {{QStringLiteral("a"), QStringLiteral("int")}},
                          {{QStringLiteral("x;drop_table_t"), QStringLiteral("a")}});
    ms->SetTableInfo(hostile.get());
    ms->BuildSQL();
    // The semicolon survives in the name because it is bracket-quoted, unlike the characters that
    // name cleaning replaces.
    EXPECT_EQ(ms->ExtraStatements().first(), QStringLiteral("create index [x;drop_table_t] on [t] ([a])"));
}

TEST(TableCreator, DefaultsAreSafeLiterals)
{
    struct Case {
        // When clause is set, it is the exact text expected between the column type and the end of
        // the column line, with a leading and a trailing blank.
        const char *key, *type, *value, *clause; // clause null: refused
    };
    // Worked cases: Mysql doubles both the quote and the backslash in a string. Bit and boolean
    // columns take only numeric, true/false or b'...' literals, and other text is refused. Date
    // and time columns ignore the value and get the dialect's current-time expression. DB2 and
    // Oracle turn true/false into 1/0 for number columns. Every string default is wrapped in
    // quotes with inner quotes doubled.
    const Case cases[] = {
        {"Mysql", "varchar(255)", "O'Brien\\x", " DEFAULT 'O''Brien\\\\x' "},
        {"Mysql", "bit", "1", " DEFAULT 1 "},
        {"Mysql", "boolean", "false", " DEFAULT false "},
        {"Mysql", "bit", "b'101'", " DEFAULT b'101' "},
        {"Mysql", "bit", "1) ; drop table t; --", nullptr},
        {"Mysql", "timestamp", "anything", " DEFAULT CURRENT_TIMESTAMP "},
        {"Mysql", "date", "x", " DEFAULT NOW() "},
        {"ODBC", "boolean", "TRUE", " DEFAULT TRUE "},
        {"ODBC", "bit", "yes", nullptr},
        {"ODBC", "varchar(255)", "a'b", " DEFAULT 'a''b' "},
        {"DB2", "smallint", "TRUE", " DEFAULT 1 "},
        {"DB2", "smallint", "false", " DEFAULT 0 "},
        {"DB2", "smallint", "-7", " DEFAULT -7 "},
        {"DB2", "smallint", "7 or 1=1", nullptr},
        {"DB2", "timestamp", "x", " DEFAULT CURRENT_TIMESTAMP "},
        {"DB2", "varchar(255)", "x'", " DEFAULT 'x''' "},
        {"Oracle", "number(1)", "true", " DEFAULT 1 "},
        {"Oracle", "number(1)", "1.5e3", " DEFAULT 1.5e3 "},
        {"Oracle", "number(1)", "sysdate", nullptr},
        {"Oracle", "timestamp with time zone", "x", " DEFAULT CURRENT_TIMESTAMP "},
        {"Oracle", "date", "x", " DEFAULT sysdate "},
        {"Postgres", "timestamp", "x", " DEFAULT now() "},
        {"Postgres", "text", "'); drop table t; --", " DEFAULT '''); drop table t; --' "},
        {"MsSql", "nvarchar(255)", "it's", " DEFAULT 'it''s' "},
        {"Sqlite", "TEXT", "'", " DEFAULT '''' "},
    };
    for (const Case &c : cases) {
        auto tc = creator(QString::fromUtf8(c.key));
        auto info = design(
            QString(), QStringLiteral("t"),
            {{QStringLiteral("col"), QString::fromUtf8(c.type), false, false, false, QString::fromUtf8(c.value)}});
        tc->SetTableInfo(info.get());
        // A refused default must throw an Exception naming both the raw value and the column in
        // double quotes, so a user can find the bad entry.
        if (!c.clause) {
            try {
                tc->BuildSQL();
                ADD_FAILURE() << c.key << " accepted " << c.value;
            } catch (const Exception &e) {
                EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.value))) << e.message().toStdString();
                EXPECT_TRUE(e.message().contains(QStringLiteral("\"col\""))) << e.message().toStdString();
            }
            continue;
        }
        tc->BuildSQL();
        // The column is quoted by the creator's own helper, so the comparison holds for brackets,
        // backticks or double quotes.
        const QString quotedCol = tc->DBHelper()->QuoteIdentifier(QStringLiteral("col"));
        // The statement's second CRLF-separated line is the single column's line. It has no
        // trailing comma because there is no key constraint after it.
        const QString line = tc->SQL().section(QStringLiteral("\r\n"), 1, 1);
        EXPECT_EQ(line, quotedCol + QLatin1Char(' ') + QString::fromUtf8(c.type) + QString::fromUtf8(c.clause))
            << c.key << " " << c.value;
    }
    // Access and DBF take no defaults at all.
    for (const char *key : {"Access", "DBF"}) {
        auto tc = creator(QString::fromUtf8(key));
        auto info = design(QString(), QStringLiteral("t"),
                           {{QStringLiteral("col"), QStringLiteral("Memo"), false, false, false, QStringLiteral("x")}});
        tc->SetTableInfo(info.get());
        tc->BuildSQL();
        EXPECT_FALSE(tc->SQL().contains(QStringLiteral("DEFAULT"))) << key;
    }
}

TEST(TableCreator, DefaultFieldTypeFromConfigIni)
{
    // The settings file lives in the user's generic data location, so this test writes into the
    // real per-user folder and removes only the file afterwards.
    const QString folder = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                               .filePath(QStringLiteral("Quorvane"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile ini(folder + QStringLiteral("/config.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // The value has blanks on both sides in the file. The expected "MYTYPE(9)" shows that the
    // reader trims them and that other sections in the file do not stop the key from being found.
    ini.write("[Export]\r\nUseLobValueAsName=1\r\n[dbimport]\r\ndefaultfieldtype = MYTYPE(9) \r\n");
    ini.close();
    // The settings are read once and cached, so the test reloads them after writing the file and
    // again after deleting it; otherwise the old default would remain.
    ReloadDBImportSettings();
    for (const char *key : {"Sqlite", "Oracle", "Access"}) {
        auto tc = creator(QString::fromUtf8(key));
        EXPECT_EQ(tc->DefaultFieldType(), QStringLiteral("MYTYPE(9)")) << key;
        // Column "C" has no type, so BuildSQL must use the configured default in the statement as
        // well as in DefaultFieldType.
        auto info = design(QString(), QStringLiteral("T"), {{QStringLiteral("C"), QString()}});
        tc->SetTableInfo(info.get());
        tc->BuildSQL();
        EXPECT_TRUE(tc->SQL().contains(QStringLiteral(" MYTYPE(9)"))) << tc->SQL().toStdString();
    }
    ASSERT_TRUE(QFile::remove(ini.fileName()));
    ReloadDBImportSettings();
    // With the file gone, the creator's built-in default returns, which shows the setting was not
    // left in the cache.
    EXPECT_EQ(creator(QStringLiteral("Sqlite"))->DefaultFieldType(), QStringLiteral("NVARCHAR(255)"));
}

TEST(TableCreator, ExecuteRunsTableThenIndexes)
{
    auto c = creator(QStringLiteral("Sqlite"));
    auto info = sharedDesign(kTypes[8], QStringLiteral("docs"));
    c->SetTableInfo(info.get());
    // Creating a table without an executor throws instead of returning false.
    EXPECT_THROW(c->CreateTable(), Exception); // no executor
    TRecordingExecutor rec;
    c->SetSqlExecutor(&rec);
    EXPECT_TRUE(c->CreateTable());
    // There are four statements: the table and three indexes. ix_key, which the key already
    // covers, produces no statement.
    ASSERT_EQ(rec.statements.size(), 4);
    EXPECT_EQ(rec.statements.first(), c->SQL());
    TRecordingExecutor refusing;
    refusing.refuse = true;
    c->SetSqlExecutor(&refusing);
    EXPECT_FALSE(c->CreateTable());
    // Execution stops at the first false. The refused create table statement is the only one
    // recorded, and no index statement is attempted after it.
    EXPECT_EQ(refusing.statements.size(), 1);
}

// ---- Live databases: create the shared design and read it back from the catalog.
namespace {

QSqlDatabase openLive(const QString &driver)
{
    // Each test uses a fresh connection name, so Qt's named connections from different tests do
    // not collide.
    const QString name = testenv::uniqueName(QStringLiteral("c"));
    // Any driver other than QSQLITE is opened on a server; QPSQL gets the postgres settings and
    // every other driver gets mariadb's.
    if (driver != QLatin1String("QSQLITE"))
        return testenv::addServerDatabase(
            driver, driver == QLatin1String("QPSQL") ? testenv::postgres() : testenv::mariadb(), name);
    // SQLite gets a file in a new temporary folder, so each run starts from an empty database.
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, name);
    db.setDatabaseName(testenv::makeTempDir() + QStringLiteral("/live.db"));
    return db;
}

// Runs a query with positional binds and returns every row as strings. A null value reads as "",
// which is what the catalog rows below expect for "no default". Prepare and exec failures are
// non-fatal, so the caller may get an empty list and fail on its own comparison.
QList<QStringList> rows(QSqlDatabase db, const QString &sql, const QVariantList &binds = {})
{
    QSqlQuery q(db);
    EXPECT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
    for (const QVariant &b : binds)
        q.addBindValue(b);
    EXPECT_TRUE(q.exec()) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    QList<QStringList> out;
    while (q.next()) {
        QStringList r;
        // The column count is read from each row's record, so one helper serves queries of any
        // width.
        for (int i = 0; i < q.record().count(); ++i)
            r << q.value(i).toString();
        out << r;
    }
    return out;
}

// Hostile but valid names: quotes of every dialect, a blank and a semicolon.
const QString kHostileColumn = QStringLiteral("ti\"t`l]e; x'");

std::unique_ptr<TTableInfo> liveDesign(const Types &t, const QString &table)
{
    // Only entries equal to "title", entries starting with "title=", and "=title" right after an
    // index name are rewritten. The 5 is the length of "title".
    auto info = sharedDesign(t, table);
    // Rename "title" to a hostile name everywhere it appears.
    for (QStringList *list : {&info->FieldNames, &info->FieldTypes, &info->NotNulls, &info->PrimaryKeys,
                              &info->AutoIncrements, &info->DefaultValues, &info->IndexColumns}) {
        for (QString &line : *list) {
            if (line == QLatin1String("title") || line.startsWith(QLatin1String("title=")))
                line.replace(0, 5, kHostileColumn);
            line.replace(QLatin1String("=title"), QLatin1Char('=') + kHostileColumn);
        }
    }
    return info;
}

} // namespace

TEST(TableCreatorLive, SqliteReadsBackAsDesigned)
{
    QSqlDatabase db = openLive(QStringLiteral("QSQLITE"));
    ASSERT_TRUE(db.open());
    // The table name carries a blank, a single quote, a double quote and a bracket, so every
    // identifier the creator writes must be quoted correctly.
    const QString table = testenv::uniqueName(QStringLiteral("d")) + QStringLiteral(" o'c\"s]");
    auto c = creator(QStringLiteral("Sqlite"));
    auto info = liveDesign(kTypes[8], table);
    TQtSqlExecutor exec(db);
    c->SetSqlExecutor(&exec);
    c->SetTableInfo(info.get());
    ASSERT_TRUE(c->CreateTable()) << c->GetSQLText().toStdString();

    // name, type, notnull, default, pk
    const auto cols =
        rows(db, QStringLiteral("select name, type, \"notnull\", dflt_value, pk from pragma_table_info(?)"), {table});
    // dflt_value holds the default as it was written in the statement, quotes included, so 'it''s'
    // shows the doubled quote reached the database.
    const QList<QStringList> expected = {
        {"id", "INTEGER", "1", "", "1"},
        {"body", "BLOB", "0", "", "0"},
        {kHostileColumn, "NVARCHAR(255)", "1", "'it''s'", "0"},
        {"amount", "NUMERIC", "1", "'12.5'", "0"},
        {"created", "DATETIME", "0", "'now'", "0"},
        {"note", "NVARCHAR(255)", "0", "", "0"},
    };
    EXPECT_EQ(cols, expected);
    // Indexes: name, unique, columns.
    QStringList indexes;
    for (const QStringList &ix :
         rows(db, QStringLiteral("select name, \"unique\" from pragma_index_list(?) where origin='c' order by name"),
              {table})) {
        QStringList colsOf;
        for (const QStringList &ic :
             rows(db, QStringLiteral("select name from pragma_index_info(?) order by seqno"), {ix.at(0)}))
            colsOf << ic.at(0);
        // Each index is recorded as "unique:columns", with the columns in their key order from
        // seqno.
        indexes << ix.at(1) + QLatin1Char(':') + colsOf.join(QLatin1Char(','));
    }
    EXPECT_EQ(indexes, (QStringList{"0:" + kHostileColumn + ",created", "0:" + kHostileColumn, "1:amount"}));
    // Defaults arrive in rows, byte for byte; the key counts up.
    QSqlQuery q(db);
    // Only "amount" is given, so "id" must count up from 1 and the hostile column must take its
    // default.
    ASSERT_TRUE(
        q.exec(QStringLiteral("insert into %1 (amount) values (1)").arg(c->DBHelper()->QuoteIdentifier(table))));
    const auto filled =
        rows(db,
             QStringLiteral("select id, %1 from %2")
                 .arg(c->DBHelper()->QuoteIdentifier(kHostileColumn), c->DBHelper()->QuoteIdentifier(table)));
    EXPECT_EQ(filled, (QList<QStringList>{{"1", "it's"}}));
    db.close();
}

TEST(TableCreatorLive, PostgresReadsBackAsDesigned)
{
    QSqlDatabase db = openLive(QStringLiteral("QPSQL"));
    // A server connection can fail for reasons outside the code under test, so the server's
    // message is printed with the failure.
    ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
    const QString table = testenv::uniqueName(QStringLiteral("d")) + QStringLiteral(" o'c\"s]");
    auto c = creator(QStringLiteral("Postgres"));
    auto info = liveDesign(kTypes[7], table);
    TQtSqlExecutor exec(db);
    c->SetSqlExecutor(&exec);
    c->SetTableInfo(info.get());
    ASSERT_TRUE(c->CreateTable()) << c->GetSQLText().toStdString();
    // The quoted table name is bound as a string and cast with ::regclass in the index query, so
    // the cast must see the quoted form.
    const QString q = c->DBHelper()->QuoteIdentifier(table);

    const auto cols =
        rows(db,
             QStringLiteral("select column_name, data_type, coalesce(character_maximum_length::text,''), is_nullable "
                            "from information_schema.columns where table_schema=current_schema() and table_name=? "
                            "order by ordinal_position"),
             {table});
    const QList<QStringList> expected = {
        {"id", "integer", "", "NO"},
        {"body", "bytea", "", "YES"},
        {kHostileColumn, "character varying", "255", "NO"},
        {"amount", "numeric", "", "NO"},
        {"created", "timestamp without time zone", "", "YES"},
        {"note", "character varying", "255", "YES"},
    };
    EXPECT_EQ(cols, expected);
    // Indexes with their uniqueness, key flag and columns.
    const auto idx =
        rows(db,
             QStringLiteral(
                 "select i.relname, x.indisunique::text, x.indisprimary::text, "
                 "  (select string_agg(a.attname, ',' order by k.n) from unnest(x.indkey) with ordinality k(attnum, n) "
                 "   join pg_attribute a on a.attrelid = x.indrelid and a.attnum = k.attnum) "
                 "from pg_index x join pg_class i on i.oid = x.indexrelid "
                 "where x.indrelid = ?::regclass order by x.indisprimary desc, i.relname"),
             {q});
    ASSERT_EQ(idx.size(), 4);
    EXPECT_EQ(idx.at(0).mid(1), (QStringList{"true", "true", "id"}));
    // Builds the expected index name: prefix plus table name, with blanks removed and the result
    // cut to 63 characters, Postgres's identifier limit and this creator's maximum.
    auto cleaned = [&](const QString &prefix) {
        QString n = prefix + table;
        n.remove(QLatin1Char(' '));
        return n.left(63);
    };
    EXPECT_EQ(idx.at(0).at(0), cleaned(QStringLiteral("pk_")));
    QStringList rest;
    for (int i = 1; i < idx.size(); ++i)
        rest << idx.at(i).at(0) + "|" + idx.at(i).at(1) + "|" + idx.at(i).at(3);
    QStringList want = {cleaned(QStringLiteral("ix_multi_")) + "|false|" + kHostileColumn + ",created",
                        cleaned(QStringLiteral("ix_title_")) + "|false|" + kHostileColumn,
                        cleaned(QStringLiteral("ux_amount_")) + "|true|amount"};
    // Both lists are sorted in the test so the comparison does not depend on how the server orders
    // relname.
    std::sort(want.begin(), want.end());
    std::sort(rest.begin(), rest.end());
    EXPECT_EQ(rest, want);
    QSqlQuery ins(db);
    // "id" is given explicitly because the Postgres design has no identity column.
    ASSERT_TRUE(ins.exec(QStringLiteral("insert into %1 (id, amount) values (1, 2)").arg(q)))
        << ins.lastError().text().toStdString();
    // "created is not null" checks that the now() default filled the row without depending on the
    // clock's value.
    EXPECT_EQ(rows(db,
                   QStringLiteral("select %1, created is not null from %2")
                       .arg(c->DBHelper()->QuoteIdentifier(kHostileColumn), q)),
              (QList<QStringList>{{"it's", "true"}}));
    // The server keeps tables between runs, so each test drops its own table before closing.
    ASSERT_TRUE(ins.exec(QStringLiteral("drop table %1").arg(q)));
    db.close();
}

TEST(TableCreatorLive, MariaDbReadsBackAsDesigned)
{
    QSqlDatabase db = openLive(QStringLiteral("QMYSQL"));
    ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
    // This table name has no closing bracket, unlike the SQLite and Postgres tests.
    const QString table = testenv::uniqueName(QStringLiteral("d")) + QStringLiteral(" o'c\"s");
    auto c = creator(QStringLiteral("Mysql"));
    auto info = liveDesign(kTypes[4], table);
    // A default with a backslash and a quote must arrive unchanged.
    info->FieldNames << QStringLiteral("path");
    info->FieldTypes << QStringLiteral("path=varchar(255)");
    // In the stored text the backslashes are single. The creator must double them and the quote so
    // MariaDB reads the value back unchanged.
    info->DefaultValues << QStringLiteral("path=C:\\dir\\'x");
    info->FieldNames << QStringLiteral("flag");
    info->FieldTypes << QStringLiteral("flag=bit");
    // A bit default of 1 must be written as a bare literal, because a quoted '1' would not be read
    // as that bit value.
    info->DefaultValues << QStringLiteral("flag=1");
    TQtSqlExecutor exec(db);
    c->SetSqlExecutor(&exec);
    c->SetTableInfo(info.get());
    ASSERT_TRUE(c->CreateTable()) << c->GetSQLText().toStdString();
    const QString q = c->DBHelper()->QuoteIdentifier(table);

    const auto cols =
        rows(db,
             QStringLiteral("select column_name, column_type, is_nullable, column_key, extra "
                            "from information_schema.columns where table_schema=database() and table_name=? "
                            "order by ordinal_position"),
             {table});
    const QList<QStringList> expected = {
        {"id", "int(11)", "NO", "PRI", "auto_increment"},
        {"body", "longblob", "YES", "", ""},
        {kHostileColumn, "varchar(255)", "NO", "MUL", ""},
        {"amount", "decimal(18,2)", "NO", "UNI", ""},
        {"created", "datetime", "YES", "", ""},
        {"note", "varchar(255)", "YES", "", ""},
        {"path", "varchar(255)", "YES", "", ""},
        {"flag", "bit(1)", "YES", "", ""},
    };
    EXPECT_EQ(cols, expected);
    const auto idx =
        rows(db,
             QStringLiteral("select index_name, non_unique, group_concat(column_name order by seq_in_index) "
                            "from information_schema.statistics where table_schema=database() and table_name=? "
                            "group by index_name, non_unique order by index_name"),
             {table});
    // There is no table suffix on these names because Mysql names indexes per table. The order
    // puts PRIMARY between ix_title and ux_amount, which follows the server's case-insensitive
    // collation.
    EXPECT_EQ(idx,
              (QList<QStringList>{{"ix_multi", "1", kHostileColumn + ",created"},
                                  {"ix_title", "1", kHostileColumn},
                                  {"PRIMARY", "0", "id"},
                                  {"ux_amount", "0", "amount"}}));
    // This confirms that the charset clause appended after the closing parenthesis took effect.
    EXPECT_EQ(
        rows(
            db,
            QStringLiteral(
                "select table_collation from information_schema.tables where table_schema=database() and table_name=?"),
            {table}),
        (QList<QStringList>{{"utf8mb4_general_ci"}}));
    QSqlQuery ins(db);
    // The note value is non-ASCII text that must round-trip under the utf8mb4 table charset.
    ASSERT_TRUE(ins.exec(QString::fromUtf8("insert into %1 (amount, note) values (2, '\xF0\x9F\x98\x80')").arg(q)))
        << ins.lastError().text().toStdString();
    EXPECT_EQ(rows(db,
                   QStringLiteral("select id, %1, path, flag+0, note from %2")
                       .arg(c->DBHelper()->QuoteIdentifier(kHostileColumn), q)),
              (QList<QStringList>{{"1", "it's", "C:\\dir\\'x", "1", QString::fromUtf8("\xF0\x9F\x98\x80")}}));
    ASSERT_TRUE(ins.exec(QStringLiteral("drop table %1").arg(q)));
    db.close();
}
