// Dialect helpers: quoting, qualified names and statement forms of the nine
// dialects, and hostile names run against the live databases.
#include "db/UDBHelper.h"
#include "platform/Exceptions.h"
#include "platform/URttiUtil.h"
#include "support/LiveServers.h"
#include "support/TestBackends.h"
#include "support/TestEnv.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QStringList kKeys = {QStringLiteral("Access"), QStringLiteral("DB2"),      QStringLiteral("DBF"),
                           QStringLiteral("MsSql"),  QStringLiteral("Mysql"),    QStringLiteral("ODBC"),
                           QStringLiteral("Oracle"), QStringLiteral("Postgres"), QStringLiteral("Sqlite")};

std::unique_ptr<TDBHelper> helper(const QString &key)
{
    return std::unique_ptr<TDBHelper>(
        TRttiUtil::CreateObjectAs<TDBHelper>(QStringLiteral("U%1DBHelper.T%1DBHelper").arg(key)));
}

struct QuoteCase {
    const char *name;
    // Expected per dialect in kKeys order.
    const char *expected[9];
};

// Columns: Access, DB2, DBF, MsSql, Mysql, ODBC, Oracle, Postgres, Sqlite
const QuoteCase kQuoteCases[] = {
    {"Order", {"[Order]", "\"Order\"", "[Order]", "[Order]", "`Order`", "Order", "\"Order\"", "\"Order\"", "[Order]"}},
    {"[Order]",
     {"[Order]", "\"[Order]\"", "[Order]", "[Order]", "`[Order]`", "[Order]", "\"[Order]\"", "\"[Order]\"", "[Order]"}},
    {"\"Order\"",
     {"[\"Order\"]", "\"Order\"", "[Order]", "[\"Order\"]", "`\"Order\"`", "\"Order\"", "\"Order\"", "\"Order\"",
      "[Order]"}},
    {"`Order`",
     {"[`Order`]", "\"`Order`\"", "`Order`", "[`Order`]", "`Order`", "`Order`", "\"`Order`\"", "\"`Order`\"",
      "`Order`"}},
    {"a[b", {"[a[b]", "\"a[b\"", "[a[b]", "[a[b]", "`a[b`", "\"a[b\"", "\"a[b\"", "\"a[b\"", "[a[b]"}},
    {"a]b", {"[a]]b]", "\"a]b\"", "`a]b`", "[a]]b]", "`a]b`", "\"a]b\"", "\"a]b\"", "\"a]b\"", "`a]b`"}},
    {"x\"y",
     {"[x\"y]", "\"x\"\"y\"", "[x\"y]", "[x\"y]", "`x\"y`", "\"x\"\"y\"", "\"x\"\"y\"", "\"x\"\"y\"", "[x\"y]"}},
    {"a`b", {"[a`b]", "\"a`b\"", "[a`b]", "[a`b]", "`a``b`", "\"a`b\"", "\"a`b\"", "\"a`b\"", "[a`b]"}},
    {"my col",
     {"[my col]", "\"my col\"", "[my col]", "[my col]", "`my col`", "\"my col\"", "\"my col\"", "\"my col\"",
      "[my col]"}},
    {"a;drop table t",
     {"[a;drop table t]", "\"a;drop table t\"", "[a;drop table t]", "[a;drop table t]", "`a;drop table t`",
      "\"a;drop table t\"", "\"a;drop table t\"", "\"a;drop table t\"", "[a;drop table t]"}},
    // Starts and ends like a wrapped name but a lone close character inside
    // would end it early: it must be escaped, not trusted.
    {"[a]; drop table t; [b]",
     {"[[a]]; drop table t; [b]]]", "\"[a]; drop table t; [b]\"", "`[a]; drop table t; [b]`",
      "[[a]]; drop table t; [b]]]", "`[a]; drop table t; [b]`", "\"[a]; drop table t; [b]\"",
      "\"[a]; drop table t; [b]\"", "\"[a]; drop table t; [b]\"", "`[a]; drop table t; [b]`"}},
    {"\"a\"; drop table t; \"b\"",
     {"[\"a\"; drop table t; \"b\"]", "\"\"\"a\"\"; drop table t; \"\"b\"\"\"", "[\"a\"; drop table t; \"b\"]",
      "[\"a\"; drop table t; \"b\"]", "`\"a\"; drop table t; \"b\"`", "\"\"\"a\"\"; drop table t; \"\"b\"\"\"",
      "\"\"\"a\"\"; drop table t; \"\"b\"\"\"", "\"\"\"a\"\"; drop table t; \"\"b\"\"\"",
      "[\"a\"; drop table t; \"b\"]"}},
    {"`a`; drop table t; `b`",
     {"[`a`; drop table t; `b`]", "\"`a`; drop table t; `b`\"", "[`a`; drop table t; `b`]", "[`a`; drop table t; `b`]",
      "```a``; drop table t; ``b```", "\"`a`; drop table t; `b`\"", "\"`a`; drop table t; `b`\"",
      "\"`a`; drop table t; `b`\"", "[`a`; drop table t; `b`]"}},
    // Properly escaped wrapped names stay as given.
    {"[a]]b]",
     {"[a]]b]", "\"[a]]b]\"", "`[a]]b]`", "[a]]b]", "`[a]]b]`", "[a]]b]", "\"[a]]b]\"", "\"[a]]b]\"", "`[a]]b]`"}},
    {"\"a\"\"b\"",
     {"[\"a\"\"b\"]", "\"a\"\"b\"", "[a\"b]", "[\"a\"\"b\"]", "`\"a\"\"b\"`", "\"a\"\"b\"", "\"a\"\"b\"", "\"a\"\"b\"",
      "[a\"b]"}},
    {"@var", {"[@var]", "\"@var\"", "[@var]", "[@var]", "`@var`", "\"@var\"", "\"@var\"", "\"@var\"", "[@var]"}},
    {"#tmp", {"[#tmp]", "\"#tmp\"", "[#tmp]", "[#tmp]", "`#tmp`", "\"#tmp\"", "\"#tmp\"", "\"#tmp\"", "[#tmp]"}},
    {"a$b", {"[a$b]", "\"a$b\"", "a$b", "[a$b]", "`a$b`", "a$b", "\"a$b\"", "\"a$b\"", "[a$b]"}},
    {"b]`q", {"[b]]`q]", "\"b]`q\"", "`b]``q`", "[b]]`q]", "`b]``q`", "\"b]`q\"", "\"b]`q\"", "\"b]`q\"", "`b]``q`"}},
    {"Straße_1",
     {"[Straße_1]", "\"Straße_1\"", "Straße_1", "[Straße_1]", "`Straße_1`", "Straße_1", "\"Straße_1\"", "\"Straße_1\"",
      "[Straße_1]"}},
};

} // namespace

TEST(DBHelper, EveryDialectIsRegisteredAsADialect)
{
    for (const QString &key : kKeys) {
        auto h = helper(key);
        ASSERT_TRUE(h) << key.toStdString();
        EXPECT_EQ(h->ClassName(), QStringLiteral("T%1DBHelper").arg(key));
    }
}

TEST(DBHelper, QuoteIdentifierOfEveryDialect)
{
    for (int d = 0; d < kKeys.size(); ++d) {
        auto h = helper(kKeys.at(d));
        for (const QuoteCase &c : kQuoteCases) {
            EXPECT_EQ(h->QuoteIdentifier(QString::fromUtf8(c.name)), QString::fromUtf8(c.expected[d]))
                << kKeys.at(d).toStdString() << " quoting " << c.name;
        }
    }
}

// A name as the catalog gives it means itself only: one that looks quoted is
// quoted again, blanks at its ends stay.
TEST(DBHelper, ExactNamesAreQuotedWhateverTheyLookLike)
{
    const struct {
        const char *name;
        const char *expected[9]; // in the order of kKeys
    } cases[] = {
        {"[t]", {"[[t]]]", "\"[t]\"", "`[t]`", "[[t]]]", "`[t]`", "\"[t]\"", "\"[t]\"", "\"[t]\"", "`[t]`"}},
        {"\"t\"",
         {"[\"t\"]", "\"\"\"t\"\"\"", "[\"t\"]", "[\"t\"]", "`\"t\"`", "\"\"\"t\"\"\"", "\"\"\"t\"\"\"",
          "\"\"\"t\"\"\"", "[\"t\"]"}},
        {"`t`", {"[`t`]", "\"`t`\"", "[`t`]", "[`t`]", "```t```", "\"`t`\"", "\"`t`\"", "\"`t`\"", "[`t`]"}},
        {" t ", {"[ t ]", "\" t \"", "[ t ]", "[ t ]", "` t `", "\" t \"", "\" t \"", "\" t \"", "[ t ]"}},
        {"plain",
         {"[plain]", "\"plain\"", "plain", "[plain]", "`plain`", "plain", "\"plain\"", "\"plain\"", "[plain]"}},
    };
    for (int d = 0; d < kKeys.size(); ++d) {
        auto h = helper(kKeys.at(d));
        for (const auto &c : cases)
            EXPECT_EQ(h->QuoteExactName(QString::fromUtf8(c.name)), QString::fromUtf8(c.expected[d]))
                << kKeys.at(d).toStdString() << " quoting " << c.name;
        EXPECT_EQ(h->GetExactQualifiedName(QString(), QStringLiteral(" t")), h->QuoteExactName(QStringLiteral(" t")));
    }
}

// DBF field and table names like SQL keywords ("ORDER", "FROM", a table
// "order.dbf") are quoted, as SQLite would read them as keywords; a dot in a
// name the catalog gives is part of it (a table file "a.b.dbf").
TEST(DBHelper, DbfQuotesKeywordsAndDotsOfExactNames)
{
    const struct {
        const char *name, *identifier, *exact;
    } cases[] = {
        {"ORDER", "[ORDER]", "[ORDER]"},
        {"from", "[from]", "[from]"},
        {"To", "[To]", "[To]"},
        {"LIMIT", "[LIMIT]", "[LIMIT]"},
        {"DEFAULT", "[DEFAULT]", "[DEFAULT]"},
        {"NAME", "NAME", "NAME"},
        {"a.b", "a.b", "[a.b]"},
        {"[X]", "[X]", "`[X]`"},
        {"Q\"T", "[Q\"T]", "[Q\"T]"},
    };
    auto h = helper(QStringLiteral("DBF"));
    for (const auto &c : cases) {
        EXPECT_EQ(h->QuoteIdentifier(QString::fromUtf8(c.name)), QString::fromUtf8(c.identifier)) << c.name;
        EXPECT_EQ(h->QuoteExactName(QString::fromUtf8(c.name)), QString::fromUtf8(c.exact)) << c.name;
    }
}

TEST(DBHelper, QualifiedNamesTrimAndQuoteEachPart)
{
    struct Case {
        const char *key, *schema, *table, *expected;
    };
    const Case cases[] = {
        {"MsSql", " dbo ", " T1 ", "[dbo].[T1]"},
        {"MsSql", "", "T1", "[T1]"},
        {"MsSql", "   ", "T1", "[T1]"},
        {"MsSql", "d]bo", "t;x", "[d]]bo].[t;x]"},
        {"DBF", "s", "t", "s.t"},
        {"Postgres", "public", "My Table", "\"public\".\"My Table\""},
        {"Postgres", "a\"b", "t", "\"a\"\"b\".\"t\""},
        {"Mysql", "db", "t`x", "`db`.`t``x`"},
        {"Oracle", "SCOTT", "EMP", "\"SCOTT\".\"EMP\""},
        {"Sqlite", "main", "a]b", "[main].`a]b`"},
        {"ODBC", "", "plain", "plain"},
        {"ODBC", "dbo", "my table", "dbo.\"my table\""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(
            helper(QString::fromUtf8(c.key))->GetQualifiedName(QString::fromUtf8(c.schema), QString::fromUtf8(c.table)),
            QString::fromUtf8(c.expected))
            << c.key << " " << c.schema << "." << c.table;
    }
}

TEST(DBHelper, LimitRowsPerDialect)
{
    struct Case {
        const char *key, *sql, *expected;
    };
    const Case cases[] = {
        {"MsSql", "select * from t", "select top 10 * from t"},
        {"Access", "select * from t", "select top 10 * from t"},
        {"MsSql", "SELECT * FROM t", "select top 10 * FROM t"},
        {"MsSql", "exec p", "exec p"},
        {"Mysql", "select * from t", "select * from t limit 10"},
        {"Postgres", "select * from t", "select * from t limit 10"},
        {"Sqlite", "select * from t", "select * from t limit 10"},
        {"Oracle", "select * from t", "select * from t where ROWNUM <= 10"},
        {"Oracle", "select * from t where a=1", "select * from t where a=1 and ROWNUM <= 10"},
        {"Oracle", "select * from somewhere", "select * from somewhere where ROWNUM <= 10"},
        {"DB2", "select * from t", "select * from t fetch first 10 rows only"},
        {"ODBC", "select * from t", "select * from t"},
        {"DBF", "select * from t", "select * from t"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(helper(QString::fromUtf8(c.key))->LimitRows(QString::fromUtf8(c.sql), 10),
                  QString::fromUtf8(c.expected))
            << c.key;
}

TEST(DBHelper, UpsertStatements)
{
    const QStringList cols = {QStringLiteral("a"), QStringLiteral("k"), QStringLiteral("b")};
    const QStringList vals = {QStringLiteral(":a"), QStringLiteral(":k"), QStringLiteral(":b")};
    EXPECT_EQ(helper(QStringLiteral("Mysql"))
                  ->BuildUpsertSQL(QStringLiteral("db"), QStringLiteral("t"), vals, cols, QStringLiteral("k")),
              QStringLiteral(
                  "INSERT INTO `db`.`t` (`a`,`k`,`b`)\r\nVALUES (:a,:k,:b)\r\nON DUPLICATE KEY UPDATE `a`=:a,`b`=:b"));
    // Key first or last: the same update list.
    EXPECT_TRUE(helper(QStringLiteral("Mysql"))
                    ->BuildUpsertSQL(QString(), QStringLiteral("t"),
                                     {QStringLiteral(":k"), QStringLiteral(":a"), QStringLiteral(":b")},
                                     {QStringLiteral("k"), QStringLiteral("a"), QStringLiteral("b")},
                                     QStringLiteral("k"))
                    .endsWith(QStringLiteral("UPDATE `a`=:a,`b`=:b")));
    EXPECT_EQ(helper(QStringLiteral("Sqlite"))
                  ->BuildUpsertSQL(QString(), QStringLiteral("t"), vals, cols, QStringLiteral("k")),
              QStringLiteral("INSERT OR REPLACE INTO [t] ([a],[k],[b])\r\nVALUES (:a,:k,:b)"));
    EXPECT_EQ(
        helper(QStringLiteral("Postgres"))
            ->BuildUpsertSQL(QStringLiteral("s"), QStringLiteral("t"), vals, cols, QStringLiteral("k")),
        QStringLiteral(
            "WITH upsert AS (UPDATE \"s\".\"t\" SET \"a\"=:a,\"b\"=:b WHERE \"k\"=:k RETURNING *)\r\n"
            "INSERT INTO \"s\".\"t\" (\"a\",\"k\",\"b\") SELECT :a,:k,:b WHERE NOT EXISTS (SELECT * FROM upsert)"));
    EXPECT_EQ(
        helper(QStringLiteral("Oracle"))
            ->BuildUpsertSQL(QString(), QStringLiteral("T"), vals, cols, QStringLiteral("k")),
        QStringLiteral("MERGE INTO \"T\" USING dual ON (\"k\"=:k)\r\nWHEN MATCHED THEN UPDATE SET \"a\"=:a,\"b\"=:b\r\n"
                       "WHEN NOT MATCHED THEN INSERT (\"a\",\"k\",\"b\")\r\nVALUES (:a,:k,:b)"));
    EXPECT_EQ(helper(QStringLiteral("MsSql"))
                  ->BuildUpsertSQL(QStringLiteral("dbo"), QStringLiteral("t"), vals, cols, QStringLiteral("k")),
              QStringLiteral("if not exists (select 1 from [dbo].[t] where [k]=:k)\r\n\tinsert into [dbo].[t] "
                             "([a],[k],[b]) values (:a,:k,:b)\r\n"
                             "else\r\n\tupdate [dbo].[t] set [a]=:a,[k]=:k,[b]=:b where [k]=:k"));
    EXPECT_EQ(
        helper(QStringLiteral("DB2"))->BuildUpsertSQL(QString(), QStringLiteral("T"), vals, cols, QStringLiteral("k")),
        QStringLiteral(
            "MERGE INTO \"T\" AS tab\r\nUSING (VALUES\r\n\t(:a,:k,:b)\r\n) AS merge (\"a\",\"k\",\"b\")\r\n"
            "ON tab.\"k\" = merge.\"k\"\r\nWHEN MATCHED THEN\r\n\tUPDATE SET "
            "tab.\"a\"=merge.\"a\",tab.\"k\"=merge.\"k\",tab.\"b\"=merge.\"b\"\r\n"
            "WHEN NOT MATCHED THEN\r\n\tINSERT (\"a\",\"k\",\"b\")\r\n\tVALUES (merge.\"a\",merge.\"k\",merge.\"b\")"));
    for (const char *key : {"Access", "DBF", "ODBC"})
        EXPECT_THROW(helper(QString::fromUtf8(key))
                         ->BuildUpsertSQL(QString(), QStringLiteral("t"), vals, cols, QStringLiteral("k")),
                     EAbstractError);
    // A key that is not among the columns, or lists of different length, are refused.
    EXPECT_THROW(helper(QStringLiteral("Mysql"))
                     ->BuildUpsertSQL(QString(), QStringLiteral("t"), vals, cols, QStringLiteral("K")),
                 Exception);
    EXPECT_THROW(helper(QStringLiteral("Mysql"))
                     ->BuildUpsertSQL(QString(), QStringLiteral("t"), vals.mid(1), cols, QStringLiteral("k")),
                 Exception);
}

TEST(DBHelper, SmallDialectAnswers)
{
    EXPECT_EQ(helper(QStringLiteral("Mysql"))->QuoteStringLiteral(QStringLiteral("O'Brien\\")),
              QStringLiteral("O\\'Brien\\\\"));
    EXPECT_EQ(helper(QStringLiteral("Postgres"))->QuoteStringLiteral(QStringLiteral("O'Brien\\")),
              QStringLiteral("O''Brien\\"));
    EXPECT_EQ(helper(QStringLiteral("Mysql"))->GetBatchSize(), 50);
    EXPECT_EQ(helper(QStringLiteral("Sqlite"))->GetBatchSize(), 1000);
    EXPECT_FALSE(helper(QStringLiteral("Postgres"))->DialectFlagA());
    EXPECT_TRUE(helper(QStringLiteral("Oracle"))->DialectFlagD());
    EXPECT_EQ(helper(QStringLiteral("MsSql"))->GetParamExpression(QStringLiteral("p"), QStringLiteral("datetime")),
              QStringLiteral("convert(datetime,:p)"));
    EXPECT_EQ(helper(QStringLiteral("Sqlite"))->GetParamExpression(QStringLiteral("p"), QStringLiteral("datetime")),
              QStringLiteral(":p"));
    EXPECT_EQ(helper(QStringLiteral("Oracle"))->GetFormattedColumn(QStringLiteral("D"), QStringLiteral("yyyy")),
              QStringLiteral("to_char(\"D\",'yyyy') \"D\""));
    EXPECT_EQ(helper(QStringLiteral("Oracle"))->GetFormattedColumn(QStringLiteral("D"), QStringLiteral("Default")),
              QStringLiteral("\"D\""));
    EXPECT_EQ(helper(QStringLiteral("Oracle"))->GetTrimmedFormattedColumn(QStringLiteral("D"), QStringLiteral("99'9")),
              QStringLiteral("ltrim(to_char(\"D\",'99''9')) \"D\""));
    EXPECT_TRUE(helper(QStringLiteral("Mysql"))->CanCountRecords(nullptr, QStringLiteral("select * from t")));
    EXPECT_FALSE(
        helper(QStringLiteral("Mysql"))->CanCountRecords(nullptr, QStringLiteral("select * from (SELECT 1) x")));
    EXPECT_FALSE(
        helper(QStringLiteral("Oracle"))->CanCountRecords(nullptr, QStringLiteral("select * from t pivot (x)")));
    EXPECT_EQ(helper(QStringLiteral("MsSql"))->GetBlobTypeNames(), QStringLiteral("IMAGE, VARBINARY(MAX)"));
    EXPECT_EQ(helper(QStringLiteral("Access"))->GetClobTypeNames(), QStringLiteral("Memo"));
    EXPECT_EQ(helper(QStringLiteral("DB2"))->GetCurrentTimeSQL(),
              QStringLiteral("select current time from (values 1) as test"));

    struct NeedsCase {
        const char *key;
        bool needs;
        const char *fn;
    };
    const NeedsCase needs[] = {{"Access", false, ""},
                               {"DB2", true, "TIMESTAMP_FORMAT"},
                               {"DBF", false, ""},
                               {"MsSql", false, ""},
                               {"Mysql", true, "str_to_date"},
                               {"ODBC", false, ""},
                               {"Postgres", true, "to_timestamp"},
                               {"Sqlite", false, ""}};
    for (const auto &n : needs) {
        auto h = helper(QString::fromUtf8(n.key));
        EXPECT_EQ(h->NeedsStringToDateFunction(), n.needs) << n.key;
        EXPECT_EQ(h->GetStringToDateFunction(ftDateTime), QString::fromUtf8(n.fn)) << n.key;
    }
}

namespace {
class TNeedyDBHelper : public TDBHelper {
public:
    bool NeedsStringToDateFunction() const override { return true; }
};
}

TEST(DBHelper, BaseOperationsRaiseWhereLeftOpen)
{
    TNeedyDBHelper needy;
    try {
        needy.GetStringToDateFunction(ftDateTime);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Class: TNeedyDBHelper Should implement GetStringToDateFunction"));
    }
    TDBHelper base;
    EXPECT_THROW(base.NeedsStringToDateFunction(), EAbstractError);
    EXPECT_EQ(base.QuoteIdentifier(QStringLiteral("a b")), QStringLiteral("a b"));
}

// Hostile names quoted by each dialect must create, fill and read back a table
// of exactly that name on the real engine, and must not run anything else.
namespace {

const QStringList kHostileNames = {
    QStringLiteral("plain_name"),
    QStringLiteral("my col"),
    QStringLiteral("a;drop table victim"),
    QStringLiteral("q'uote"),
    QStringLiteral("d\"ouble"),
    QStringLiteral("b`ack"),
    QStringLiteral("br]acket"),
    QStringLiteral("[a]; drop table victim; [b]"),
    QStringLiteral("\"a\"; drop table victim; \"b\""),
    QStringLiteral("`a`; drop table victim; `b`"),
    QStringLiteral("x -- comment"),
    QStringLiteral("@var"),
    QStringLiteral("b]`q"),
    QStringLiteral("#tmp"),
};

void roundTripHostileNames(QSqlDatabase db, const QString &dialectKey, bool lowerCaseTables = false,
                           TUniConnection *connection = nullptr)
{
    auto h = helper(dialectKey);
    h->SetConnection(connection);
    QSqlQuery q(db);
    const QString victim = testenv::uniqueName(QStringLiteral("victim"));
    ASSERT_TRUE(q.exec(QStringLiteral("create table %1 (id int)").arg(victim))) << q.lastError().text().toStdString();
    int n = 0;
    for (const QString &hostile : kHostileNames) {
        QString table = testenv::uniqueName(QStringLiteral("h")) + QLatin1Char('_') + hostile;
        if (lowerCaseTables)
            table = table.toLower();
        const QString t = h->QuoteIdentifier(table);
        const QString c = h->QuoteIdentifier(hostile);
        ASSERT_TRUE(q.exec(QStringLiteral("create table %1 (%2 int)").arg(t, c)))
            << dialectKey.toStdString() << " " << hostile.toStdString() << ": " << q.lastError().text().toStdString();
        ASSERT_TRUE(q.exec(QStringLiteral("insert into %1 (%2) values (%3)").arg(t, c).arg(++n)))
            << q.lastError().text().toStdString();
        ASSERT_TRUE(q.exec(QStringLiteral("select %2 from %1").arg(t, c))) << q.lastError().text().toStdString();
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), n);
        if (db.driverName() == QLatin1String("QSQLITE")) {
            // Qt's SQLite driver drops '"' from result column names: ask the catalog.
            QSqlQuery info(db);
            ASSERT_TRUE(info.prepare(QStringLiteral("select name from pragma_table_info(?)")));
            info.addBindValue(table);
            ASSERT_TRUE(info.exec()) << info.lastError().text().toStdString();
            ASSERT_TRUE(info.next());
            EXPECT_EQ(info.value(0).toString(), hostile) << dialectKey.toStdString();
        } else {
            EXPECT_EQ(q.record().fieldName(0), hostile) << dialectKey.toStdString();
        }
        ASSERT_TRUE(q.exec(QStringLiteral("drop table %1").arg(t))) << q.lastError().text().toStdString();
    }
    // The victim table survived every name.
    ASSERT_TRUE(q.exec(QStringLiteral("select count(*) from %1").arg(victim))) << q.lastError().text().toStdString();
    ASSERT_TRUE(q.exec(QStringLiteral("drop table %1").arg(victim)));
}

QSqlDatabase openServer(const QString &driver, const testenv::Server &s)
{
    return testenv::addServerDatabase(driver, s, testenv::uniqueName(QStringLiteral("c")));
}

} // namespace

TEST(DBHelperLive, HostileNamesOnSqliteAndDbfEngine)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), testenv::uniqueName(QStringLiteral("c")));
    db.setDatabaseName(testenv::makeTempDir() + QStringLiteral("/h.db"));
    ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
    roundTripHostileNames(db, QStringLiteral("Sqlite"));
    roundTripHostileNames(db, QStringLiteral("DBF"));
    // A quoted name of a column that does not exist is an error, never the
    // name read back as a text value.
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(QStringLiteral("create table t (x int)")));
    ASSERT_TRUE(q.exec(QStringLiteral("insert into t values (1)")));
    for (const QString &missing : {QStringLiteral("no]such"), QStringLiteral("no such")})
        EXPECT_FALSE(
            q.exec(QStringLiteral("select %1 from t").arg(helper(QStringLiteral("Sqlite"))->QuoteIdentifier(missing))))
            << missing.toStdString();
    db.close();
}

TEST(DBHelperLive, HostileNamesOnPostgres)
{
    QSqlDatabase db = openServer(QStringLiteral("QPSQL"), testenv::postgres());
    ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
    roundTripHostileNames(db, QStringLiteral("Postgres"));
    db.close();
}

TEST(DBHelperLive, HostileNamesOnMariaDb)
{
    QSqlDatabase db = openServer(QStringLiteral("QMYSQL"), testenv::mariadb());
    ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
    roundTripHostileNames(db, QStringLiteral("Mysql"));
    db.close();
}

TEST(DBHelperLive, HostileNamesThroughOdbc)
{
    for (const QString &dsn : {testenv::odbcPostgresDsn(), testenv::odbcSqliteDsn()}) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), testenv::uniqueName(QStringLiteral("c")));
        db.setDatabaseName(dsn);
        if (dsn == testenv::odbcPostgresDsn()) {
            db.setUserName(testenv::postgres().user);
            db.setPassword(testenv::postgres().password);
        }
        ASSERT_TRUE(db.open()) << dsn.toStdString() << ": " << db.lastError().text().toStdString();
        roundTripHostileNames(db, QStringLiteral("ODBC"));
        db.close();
    }
}

#include "platform/dac/UniConnection.h"

TEST(DBHelper, OracleDateFunctionsAndBulkLoader)
{
    auto oracle = helper(QStringLiteral("Oracle"));
    const std::pair<TFieldType, const char *> cases[] = {{ftDate, "to_date"},
                                                         {ftTime, "to_date"},
                                                         {ftDateTime, "to_date"},
                                                         {ftTimeStamp, "to_timestamp"},
                                                         {ftTimeStampOffset, "to_timestamp_tz"},
                                                         {ftString, ""},
                                                         {ftInteger, ""}};
    for (const auto &[type, fn] : cases)
        EXPECT_EQ(oracle->GetStringToDateFunction(type), QString::fromUtf8(fn)) << int(type);
    // No Oracle client here: never the bulk loader.
    TUniConnection connection(QStringLiteral("Oracle"));
    connection.SpecificOptions().SetValue(QStringLiteral("Direct"), QStringLiteral("False"));
    qunsetenv("ORACLE_HOME");
    EXPECT_FALSE(oracle->CanUseBulkLoader(&connection));
    EXPECT_FALSE(oracle->CanUseBulkLoader(nullptr));
}

TEST(DBHelper, Db2CountsUnlessTheServerIsVersion6)
{
    // The version table read through a real connection: an SQLite database
    // attached as "sysibm" stands in for the DB2 catalog.
    const QString dir = testenv::makeTempDir();
    for (const auto &[version, canCount] : {std::pair{"6.1.0", false}, std::pair{"11.5.8", true}}) {
        TUniConnection connection(QStringLiteral("SQLite"));
        connection.SetDatabase(dir + QStringLiteral("/main.db"));
        connection.SpecificOptions().SetValue(QStringLiteral("ForceCreateDatabase"), QStringLiteral("True"));
        connection.Connect();
        connection.ExecSQL(QStringLiteral("attach database '%1/sysibm.db' as sysibm").arg(dir));
        connection.ExecSQL(QStringLiteral("create table if not exists sysibm.sysversions (VERSIONNUMBER text)"));
        connection.ExecSQL(QStringLiteral("delete from sysibm.sysversions"));
        connection.ExecSQL(
            QStringLiteral("insert into sysibm.sysversions values ('%1')").arg(QString::fromUtf8(version)));
        EXPECT_EQ(helper(QStringLiteral("DB2"))->CanCountRecords(&connection, QStringLiteral("select 1")), canCount)
            << version;
    }
    // No such catalog: the version is unknown, counting stays on.
    TUniConnection plain(QStringLiteral("SQLite"));
    plain.SetDatabase(QStringLiteral(":memory:"));
    plain.Connect();
    EXPECT_TRUE(helper(QStringLiteral("DB2"))->CanCountRecords(&plain, QStringLiteral("select 1")));
    EXPECT_TRUE(helper(QStringLiteral("DB2"))->CanCountRecords(nullptr, QStringLiteral("select 1")));
}

// Through the data-access connection, the ODBC dialect quotes with the
// driver's own character: grave accents on a MariaDB data source, where
// double quotes would be string literals.
TEST(DBHelperLive, OdbcQuotesWithTheDriversCharacter)
{
    for (const testenv::Backend &b : testenv::backends({"OdbcMariaDB", "OdbcPostgres"})) {
        SCOPED_TRACE(b.label);
        const std::unique_ptr<TUniConnection> owned = testenv::unconnected(b, QString());
        TUniConnection &connection = *owned;
        const QChar quote = QChar::fromLatin1(b.quote);
        auto h = helper(QStringLiteral("ODBC"));
        h->SetConnection(&connection);
        // Not connected yet: the standard's double quote.
        EXPECT_EQ(h->QuoteIdentifier(QStringLiteral("my col")), QStringLiteral("\"my col\""));
        connection.Connect();
        EXPECT_EQ(h->QuoteIdentifier(QStringLiteral("my col")), QString(quote) + QStringLiteral("my col") + quote);
        EXPECT_EQ(h->QuoteIdentifier(QStringLiteral("plain")), QStringLiteral("plain"));
        roundTripHostileNames(connection.SqlDatabase(), QStringLiteral("ODBC"), false, &connection);
        // A value selected by a quoted column name is the column's value, not the name.
        QSqlQuery q(connection.SqlDatabase());
        const QString t = testenv::uniqueName(QStringLiteral("odbc"));
        ASSERT_TRUE(
            q.exec(QStringLiteral("create table %1 (%2 int)").arg(t, h->QuoteIdentifier(QStringLiteral("my col")))));
        ASSERT_TRUE(q.exec(QStringLiteral("insert into %1 values (42)").arg(t)));
        ASSERT_TRUE(q.exec(QStringLiteral("select %2 from %1").arg(t, h->QuoteIdentifier(QStringLiteral("my col")))));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 42);
        q.finish();
        ASSERT_TRUE(q.exec(QStringLiteral("drop table %1").arg(t)));
    }
}
