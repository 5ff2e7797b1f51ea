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

// The n-th column of every expected array below belongs to the n-th key here. Each key also forms
// the class name, so "Mysql" is created as "UMysqlDBHelper.TMysqlDBHelper".
const QStringList kKeys = {QStringLiteral("Access"), QStringLiteral("DB2"),      QStringLiteral("DBF"),
                           QStringLiteral("MsSql"),  QStringLiteral("Mysql"),    QStringLiteral("ODBC"),
                           QStringLiteral("Oracle"), QStringLiteral("Postgres"), QStringLiteral("Sqlite")};

// Creates the dialect from its registered class name and hands ownership to the unique_ptr.
// EveryDialectIsRegisteredAsADialect treats a null result as a dialect that is not registered.
std::unique_ptr<TDBHelper> helper(const QString &key)
{
    return std::unique_ptr<TDBHelper>(
        TRttiUtil::CreateObjectAs<TDBHelper>(QStringLiteral("U%1DBHelper.T%1DBHelper").arg(key)));
}

// Reading the table: Access and MsSql always bracket and double a close bracket. Mysql always uses
// grave accents and doubles a grave accent. DB2, Oracle and Postgres double-quote, double an inner
// quote, and keep an already well-formed double-quoted name. ODBC leaves plain names bare. DBF and
// Sqlite use a bracket or a grave accent, switching to the grave accent when the name holds a
// close bracket, and they strip an enclosing pair of double quotes.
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

// Runs every quote case through every dialect and takes the expected text from the column at the
// dialect's index in kKeys.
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
        // With an empty schema, the exact qualified name is just the quoted name, with its leading
        // blank kept and no schema dot.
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
    // QuoteIdentifier brackets keywords whatever their case and leaves a non-keyword such as NAME
    // bare. QuoteExactName also brackets a dotted name, so "a.b" stays one name. A name already in
    // brackets is kept by QuoteIdentifier but wrapped again in grave accents as an exact name.
    auto h = helper(QStringLiteral("DBF"));
    for (const auto &c : cases) {
        EXPECT_EQ(h->QuoteIdentifier(QString::fromUtf8(c.name)), QString::fromUtf8(c.identifier)) << c.name;
        EXPECT_EQ(h->QuoteExactName(QString::fromUtf8(c.name)), QString::fromUtf8(c.exact)) << c.name;
    }
}

// Each part is trimmed and quoted by its own rules, and a blank or empty schema drops the schema
// together with its dot. For example, Sqlite gives "[main].`a]b`" because only the table part
// holds a close bracket, and DBF and ODBC leave plain parts bare.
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

// The base class quotes nothing, so a name containing a blank comes back unchanged.
TEST(DBHelper, TheBaseDialectLeavesNamesAsTheyAre)
{
    TDBHelper base;
    EXPECT_EQ(base.QuoteIdentifier(QStringLiteral("a b")), QStringLiteral("a b"));
}

// Hostile names quoted by each dialect must create, fill and read back a table
// of exactly that name on the real engine, and must not run anything else.
namespace {

// Each name holds a quote character, a statement separator, a comment marker or a wrapped look.
// Any of these would split or end the name if quoting were only wrapped around it.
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

// Creates a victim table, then handles each hostile name in turn. For each one it makes a table
// with that name behind a unique prefix and a column of that exact name, then inserts, selects and
// checks both the value and the column name the engine reports. Last, it drops that table.
// lowerCaseTables folds the table name before quoting, and connection is handed to the helper so
// that the ODBC dialect can take the driver's quote character.
void roundTripHostileNames(QSqlDatabase db, const QString &dialectKey, bool lowerCaseTables = false,
                           TUniConnection *connection = nullptr)
{
    auto h = helper(dialectKey);
    h->SetConnection(connection);
    QSqlQuery q(db);
    // A unique name keeps reruns and other tests' tables from clashing with the table whose
    // survival is checked at the end.
    const QString victim = testenv::uniqueName(QStringLiteral("victim"));
    ASSERT_TRUE(q.exec(QStringLiteral("create table %1 (id int)").arg(victim))) << q.lastError().text().toStdString();
    // n grows with each name, so every table holds a different value and a select that reached the
    // wrong table would read the wrong number.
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
            // The table name is bound as a parameter, so this catalog query needs no quoting of
            // its own.
            ASSERT_TRUE(info.prepare(QStringLiteral("select name from pragma_table_info(?)")));
            info.addBindValue(table);
            ASSERT_TRUE(info.exec()) << info.lastError().text().toStdString();
            ASSERT_TRUE(info.next());
            EXPECT_EQ(info.value(0).toString(), hostile) << dialectKey.toStdString();
        } else {
            // Other drivers report the column name as the engine stored it, so it must equal the
            // hostile name exactly.
            EXPECT_EQ(q.record().fieldName(0), hostile) << dialectKey.toStdString();
        }
        ASSERT_TRUE(q.exec(QStringLiteral("drop table %1").arg(t))) << q.lastError().text().toStdString();
    }
    // The victim table survived every name.
    ASSERT_TRUE(q.exec(QStringLiteral("select count(*) from %1").arg(victim))) << q.lastError().text().toStdString();
    ASSERT_TRUE(q.exec(QStringLiteral("drop table %1").arg(victim)));
}

// Each call gets a fresh connection name, because addDatabase replaces an existing connection of
// the same name.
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
    // Both dialects run against the same SQLite file, since DBF names are read by SQLite too.
    roundTripHostileNames(db, QStringLiteral("Sqlite"));
    roundTripHostileNames(db, QStringLiteral("DBF"));
    // A quoted name of a column that does not exist is an error, never the
    // name read back as a text value.
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(QStringLiteral("create table t (x int)")));
    ASSERT_TRUE(q.exec(QStringLiteral("insert into t values (1)")));
    // SQLite reads a double-quoted name that matches no column as a text value. The Sqlite dialect
    // uses brackets or grave accents for these names, so a missing column must make the query
    // fail.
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
    // The same ODBC dialect runs against a Postgres source and an SQLite source. Only the Postgres
    // source needs a user and password.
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

// Through the data-access connection, the ODBC dialect quotes with the
// driver's own character: grave accents on a MariaDB data source, where
// double quotes would be string literals.
TEST(DBHelperLive, OdbcQuotesWithTheDriversCharacter)
{
    // b.quote is the identifier quote that each backend's driver is expected to report once
    // connected.
    for (const testenv::Backend &b : testenv::backends({"OdbcMariaDB", "OdbcPostgres"})) {
        SCOPED_TRACE(b.label);
        // The connection starts unconnected, so quoting can be checked both before and after
        // Connect.
        const std::unique_ptr<TUniConnection> owned = testenv::unconnected(b, QString());
        TUniConnection &connection = *owned;
        const QChar quote = QChar::fromLatin1(b.quote);
        auto h = helper(QStringLiteral("ODBC"));
        h->SetConnection(&connection);
        // Not connected yet: the standard's double quote.
        EXPECT_EQ(h->QuoteIdentifier(QStringLiteral("my col")), QStringLiteral("\"my col\""));
        connection.Connect();
        // Once connected, the helper quotes with the driver's character. A plain name still goes
        // bare.
        EXPECT_EQ(h->QuoteIdentifier(QStringLiteral("my col")), QString(quote) + QStringLiteral("my col") + quote);
        EXPECT_EQ(h->QuoteIdentifier(QStringLiteral("plain")), QStringLiteral("plain"));
        // The connection is passed on so the round trip quotes with the driver's character on that
        // same database.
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
        // The select is ended before the same query object runs the drop.
        q.finish();
        ASSERT_TRUE(q.exec(QStringLiteral("drop table %1").arg(t)));
    }
}
