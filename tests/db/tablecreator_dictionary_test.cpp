// The create-table run as the program does it: the type's factory, its
// connection and SQL executor run the table creator's statements on the live
// databases, and the type's dictionary reads the table back as designed.
#include "db/UDBDictionary.h"
#include "db/UDBHelper.h"
#include "db/UDBObjectFactory.h"
#include "db/USqlExecutor.h"
#include "db/UTableCreator.h"
#include "db/UTableInfo.h"
#include "platform/UStrings.h"
#include "platform/dac/UniConnection.h"
#include "support/LiveServers.h"
#include "support/QtPrinters.h"
#include "support/TestEnv.h"

#include <QSqlQuery>
#include <gtest/gtest.h>
#include <memory>

namespace {

// SQLite uses a file in a new temp directory, and DBF uses a temp directory in Visual FoxPro
// format. Every other type gets the PostgreSQL settings for "PostgreSQL" and the MariaDB settings
// otherwise, which includes "Mysql".
void connect(TUniConnection *c, const QString &type)
{
    if (type == QLatin1String("SQLite")) {
        testenv::useSqliteFile(*c, testenv::makeTempDir() + QStringLiteral("/d.db"));
    } else if (type == QLatin1String("DBF")) {
        c->SetDatabase(testenv::makeTempDir(QStringLiteral("dbf")));
        c->SpecificOptions().SetValue(QStringLiteral("DBFFormat"), QStringLiteral("dfVisualFoxPro"));
    } else {
        testenv::useServer(*c, type == QLatin1String("PostgreSQL") ? testenv::postgres() : testenv::mariadb());
    }
    c->Connect();
}

// The design: a key, a LOB, a text with a default and the user's not null, a
// number, a date, and a unique and a two-column index.
std::unique_ptr<TTableInfo> design(const QString &schema, const QString &table, const QStringList &types, bool identity)
{
    auto info = std::make_unique<TTableInfo>(schema, table);
    const QStringList names = {"id", "body", "title", "amount", "created"};
    // types[i] pairs with names[i], so the caller must pass at least five types.
    for (int i = 0; i < names.size(); ++i) {
        info->FieldNames << names[i];
        info->FieldTypes << names[i] + QLatin1Char('=') + types[i];
    }
    // Flags are written as "field=-1" lines, the same form the checks below read back through
    // flags().
    info->PrimaryKeys << QStringLiteral("id=-1");
    if (identity)
        info->AutoIncrements << QStringLiteral("id=-1");
    info->NotNulls << QStringLiteral("title=-1");
    // The default is given unquoted. The expected readback per case, such as 'it''s', shows it is
    // stored as a quoted SQL literal.
    info->DefaultValues << QStringLiteral("title=it's");
    // IndexColumns maps an index name to its comma-separated columns, and IndexKinds maps the same
    // name to UNIQUE or NON_UNIQUE.
    info->IndexColumns << QStringLiteral("ux_amount=amount") << QStringLiteral("ix_two=title,created");
    info->IndexKinds << QStringLiteral("ux_amount=UNIQUE") << QStringLiteral("ix_two=NON_UNIQUE");
    return info;
}

// "columns:kind" of each index, sorted: index names differ per database.
QStringList indexShapes(const TTableInfo &t)
{
    // For example, the line "ux_amount=amount" with kind UNIQUE gives "amount:UNIQUE". The index
    // name itself is dropped.
    QStringList out;
    for (const QString &line : t.IndexColumns)
        out << StringsValueOf(line) + QLatin1Char(':') + StringsValue(t.IndexKinds, StringsName(line));
    out.sort();
    return out;
}

QStringList flags(const QStringList &lines, const QStringList &names)
{
    // Gives "name=1" or "name=0" for each name in the order of names, so a whole flag list
    // compares as one QStringList.
    QStringList out;
    for (const QString &n : names)
        out << n + QLatin1Char('=')
                + (TTableCreator::ReadFlag(StringsValue(lines, n)) ? QStringLiteral("1") : QStringLiteral("0"));
    return out;
}

} // namespace

TEST(TableCreatorDictionary, ServerTablesReadBackAsDesigned)
{
    struct Case {
        const char *type;
        QStringList types;
        bool identity;
        const char *schema;
        QStringList readTypes;
        const char *quotedDefault;
    };
    // readTypes holds each server's own spelling of the designed type. PostgreSQL reports
    // varchar(255) as character varying(255), and MariaDB reports decimal(18, 2) without the
    // blank.
    const Case cases[] = {
        {"SQLite",
         {"INTEGER", "BLOB", "NVARCHAR(255)", "NUMERIC", "DATETIME"},
         true,
         "",
         {"id=integer", "body=blob", "title=nvarchar(255)", "amount=numeric", "created=datetime"},
         "'it''s'"},
        {"PostgreSQL",
         {"integer", "bytea", "varchar(255)", "numeric", "timestamp"},
         false,
         "public",
         {"id=integer", "body=bytea", "title=character varying(255)", "amount=numeric",
          "created=timestamp without time zone"},
         "'it''s'::character varying"},
        {"Mysql",
         {"int", "longblob", "varchar(255)", "decimal(18, 2)", "datetime"},
         true,
         "quorvane_test",
         {"id=int", "body=longblob", "title=varchar(255)", "amount=decimal(18,2)", "created=datetime"},
         "'it''s'"},
    };
    const QStringList names = {"id", "body", "title", "amount", "created"};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        // One factory per database type supplies the connection, SQL executor and dictionary. The
        // creator gets the factory's executor, so its statements run on the same connection the
        // dictionary reads.
        TDBObjectFactory factory(QString::fromUtf8(c.type));
        connect(factory.GetConnection(), QString::fromUtf8(c.type));
        std::unique_ptr<TTableCreator> creator(TDBObjectFactory::CreateTableCreator(factory.GetDBType()));
        creator->SetSqlExecutor(factory.GetSqlExecutor());
        // Mixed case and a blank: the name only survives through the quoting.
        const QString table = testenv::uniqueName(QStringLiteral("Tc")) + QStringLiteral(" x");
        auto info = design(QString::fromUtf8(c.schema), table, c.types, c.identity);
        creator->SetTableInfo(info.get());
        ASSERT_TRUE(creator->CreateTable()) << creator->GetSQLText().toStdString();

        TDBDictionary *dictionary = factory.GetDBDictionary();
        EXPECT_TRUE(dictionary->GetTables(QString::fromUtf8(c.schema)).contains(table));
        auto back = dictionary->GetTableInfo(QString::fromUtf8(c.schema), table);
        EXPECT_EQ(back->FieldNames, names);
        EXPECT_EQ(back->FieldTypes, c.readTypes);
        // The user's not null on title is kept; the unique column is not null too.
        EXPECT_EQ(flags(back->NotNulls, names), (QStringList{"id=1", "body=0", "title=1", "amount=1", "created=0"}));
        EXPECT_EQ(flags(back->PrimaryKeys, names), (QStringList{"id=1", "body=0", "title=0", "amount=0", "created=0"}));
        if (c.identity) {
            // Only the first entry, the id flag, is checked here.
            EXPECT_EQ(flags(back->AutoIncrements, names).first(), QStringLiteral("id=1"));
        }
        EXPECT_EQ(StringsValue(back->DefaultValues, QStringLiteral("title")), QString::fromUtf8(c.quotedDefault));
        EXPECT_EQ(indexShapes(*back), (QStringList{"amount:UNIQUE", "title,created:NON_UNIQUE"}));
        // GetQualifiedName quotes the mixed-case name with its blank, so the drop finds the table.
        factory.GetSqlExecutor()->Execute(QStringLiteral("drop table ")
                                          + dictionary->GetQualifiedName(QString::fromUtf8(c.schema), table));
    }
}

TEST(TableCreatorDictionary, DbfTableReadsBackAsDesigned)
{
    TDBObjectFactory factory(QStringLiteral("DBF"));
    connect(factory.GetConnection(), QStringLiteral("DBF"));
    std::unique_ptr<TTableCreator> creator(TDBObjectFactory::CreateTableCreator(factory.GetDBType()));
    creator->SetSqlExecutor(factory.GetSqlExecutor());
    TTableInfo info(QString(), QStringLiteral("docs"));
    // One field per type the creator offers, named F0, F1 and so on, so the readback can be
    // checked position by position.
    const QStringList types = creator->FieldTypes();
    for (int i = 0; i < types.size(); ++i) {
        info.FieldNames << QStringLiteral("F%1").arg(i);
        info.FieldTypes << QStringLiteral("F%1=").arg(i) + types.at(i);
    }
    // A not-null wish cannot be honoured by DBF files: it is left out, not failed.
    info.NotNulls << QStringLiteral("F0=-1");
    creator->SetTableInfo(&info);
    ASSERT_TRUE(creator->CreateTable()) << creator->GetSQLText().toStdString();
    // SQL() still holds the generated statement after CreateTable.
    EXPECT_FALSE(creator->SQL().contains(QStringLiteral("not null")));

    TDBDictionary *dictionary = factory.GetDBDictionary();
    // Case-insensitive because a DBF table or field name may come back in a different case. The
    // field names are compared upper-cased below.
    EXPECT_TRUE(dictionary->GetTables(QString()).contains(QStringLiteral("docs"), Qt::CaseInsensitive));
    auto back = dictionary->GetTableInfo(QString(), QStringLiteral("docs"));
    ASSERT_EQ(back->FieldNames.size(), types.size());
    for (int i = 0; i < types.size(); ++i)
        EXPECT_EQ(back->FieldNames.at(i).toUpper(), QStringLiteral("F%1").arg(i));
    // The expected string fixes both the number of offered types, twelve, and their order.
    EXPECT_EQ(back->FieldTypes.join(QLatin1Char('|')),
              QStringLiteral("F0=varchar(254)|F1=memo|F2=blob|F3=numeric(18,0)|F4=integer|F5=double|F6=float|"
                             "F7=datetime|F8=date|F9=currency|F10=logical|F11=general"));

    // A key or an index is refused by the DBF engine with its own message.
    TTableInfo keyed(QString(), QStringLiteral("keyed"));
    keyed.FieldNames << QStringLiteral("ID");
    keyed.FieldTypes << QStringLiteral("ID=Integer");
    keyed.PrimaryKeys << QStringLiteral("ID=-1");
    creator->SetTableInfo(&keyed);
    try {
        creator->CreateTable();
        FAIL();
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("primary key"))) << e.message().toStdString();
    }
    // The refused create leaves no table behind.
    EXPECT_FALSE(dictionary->GetTables(QString()).contains(QStringLiteral("keyed"), Qt::CaseInsensitive));
}

// Names with every quote character and a semicolon go through the whole path:
// creator, script splitter, server, dictionary.
TEST(TableCreatorDictionary, HostileNamesThroughTheScriptRunner)
{
    // The name contains a double quote, a backtick, a closing bracket, a semicolon, a single quote
    // and comment dashes.
    const QString column = QStringLiteral("ti\"t`l]e; x'--");
    for (const char *type : {"SQLite", "PostgreSQL", "Mysql"}) {
        SCOPED_TRACE(type);
        TDBObjectFactory factory(QString::fromUtf8(type));
        connect(factory.GetConnection(), QString::fromUtf8(type));
        std::unique_ptr<TTableCreator> creator(TDBObjectFactory::CreateTableCreator(factory.GetDBType()));
        creator->SetSqlExecutor(factory.GetSqlExecutor());
        const QString table = testenv::uniqueName(QStringLiteral("h")) + QStringLiteral(";'\"`]");
        // The default schema is used where schemas exist, and an empty schema otherwise.
        const QString schema =
            factory.GetDBDictionary()->SupportsSchemas() ? factory.GetDBDictionary()->GetDefaultSchema() : QString();
        TTableInfo info(schema, table);
        info.FieldNames << QStringLiteral("k") << column;
        info.FieldTypes << QStringLiteral("k=int") << column + QStringLiteral("=varchar(20)");
        info.PrimaryKeys << QStringLiteral("k=-1");
        // The default also carries a quote and a semicolon. If the script splitter cut at that
        // semicolon, or the quote were not doubled, CreateTable would fail or the stored default
        // would differ from the expected text.
        info.DefaultValues << column + QStringLiteral("=a'; drop table x; --");
        // The index name also contains a semicolon.
        info.IndexColumns << QStringLiteral("ix;1=") + column;
        info.IndexKinds << QStringLiteral("ix;1=UNIQUE");
        creator->SetTableInfo(&info);
        ASSERT_TRUE(creator->CreateTable()) << creator->GetSQLText().toStdString();
        TDBDictionary *dictionary = factory.GetDBDictionary();
        auto back = dictionary->GetTableInfo(schema, table);
        EXPECT_EQ(back->FieldNames, (QStringList{QStringLiteral("k"), column}));
        // (SQLite adds its own index for a key that is not INTEGER.)
        EXPECT_TRUE(indexShapes(*back).contains(column + QStringLiteral(":UNIQUE")))
            << indexShapes(*back).join(QLatin1Char(' ')).toStdString();
        // The default arrives as the literal text.
        factory.GetSqlExecutor()->Execute(
            QStringLiteral("insert into %1 (k) values (1)").arg(dictionary->GetQualifiedName(schema, table)));
        TUniConnection *c = factory.GetConnection();
        // A plain QSqlQuery on the same connection reads the stored value back without going
        // through the executor.
        QSqlQuery q(c->SqlDatabase());
        ASSERT_TRUE(q.exec(QStringLiteral("select %1 from %2")
                               .arg(dictionary->QuoteName(column), dictionary->GetQualifiedName(schema, table))));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), QStringLiteral("a'; drop table x; --"));
        // Releases the open result before the drop, so no active statement is left on the table.
        q.finish();
        factory.GetSqlExecutor()->Execute(QStringLiteral("drop table ") + dictionary->GetQualifiedName(schema, table));
    }
}

// ODBC names are quoted with the data source's own character, so a MariaDB
// data source gets a table with blanks in its names.
TEST(TableCreatorDictionary, OdbcMariaDbDataSource)
{
    TDBObjectFactory factory(QStringLiteral("ODBC"));
    TUniConnection *c = factory.GetConnection();
    // The connection is set up through the ODBC data source name plus the MariaDB user and
    // password.
    c->SetServer(testenv::odbcMariaDbDsn());
    c->SetUsername(testenv::mariadb().user);
    c->SetPassword(testenv::mariadb().password);
    c->Connect();
    std::unique_ptr<TTableCreator> creator(TDBObjectFactory::CreateTableCreator(factory.GetDBType()));
    creator->SetSqlExecutor(factory.GetSqlExecutor());
    const QString table = testenv::uniqueName(QStringLiteral("odbc")) + QStringLiteral(" tab");
    TTableInfo info(QString(), table);
    info.FieldNames << QStringLiteral("my key") << QStringLiteral("my text");
    info.FieldTypes << QStringLiteral("my key=int") << QStringLiteral("my text=text");
    info.PrimaryKeys << QStringLiteral("my key=-1");
    info.DefaultValues << QStringLiteral("my text=it's");
    creator->SetTableInfo(&info);
    ASSERT_TRUE(creator->CreateTable()) << creator->GetSQLText().toStdString();
    // The generated statement quotes with backticks, the quote character of this MariaDB data
    // source.
    EXPECT_TRUE(creator->SQL().startsWith(QStringLiteral("create table `") + table + QLatin1Char('`')))
        << creator->SQL().toStdString();
    QSqlQuery q(c->SqlDatabase());
    ASSERT_TRUE(q.exec(QStringLiteral("insert into `%1` (`my key`) values (7)").arg(table)));
    ASSERT_TRUE(q.exec(QStringLiteral("select `my key`, `my text` from `%1`").arg(table)));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 7);
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("it's"));
    q.finish();
    // QuoteName alone is used, because the table was created without a schema.
    factory.GetSqlExecutor()->Execute(QStringLiteral("drop table ") + factory.GetDBDictionary()->QuoteName(table));
}
