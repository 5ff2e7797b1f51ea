// The catalog statements of the servers this machine cannot reach (SQL
// Server, Oracle, DB2, Access) and the reading of their rows, against a fake
// that records every statement and its bound parameters.
#include "CatalogFake.h"
#include "db/adapters/access/UAccessCatalog.h"
#include "db/adapters/db2/UDB2Catalog.h"
#include "db/adapters/dbf/UDBFCatalog.h"
#include "db/adapters/mssql/UMsSqlCatalog.h"
#include "db/adapters/mysql/UMysqlCatalog.h"
#include "db/adapters/oracle/UOracleCatalog.h"
#include "db/adapters/postgres/UPostgresCatalog.h"

#include <gtest/gtest.h>

namespace {
// No name may be pasted into a catalog statement: a hostile one would run.
const QString kHostileSchema = QStringLiteral("sch'; drop table x; --");
// The table name carries double quotes, an apostrophe and a marker word. The schema carries a
// statement terminator, so names must reach the catalog only as bound parameters.
const QString kHostileTable = QStringLiteral("My \"Odd\" Table's");

// Any recorded statement containing the schema's "drop table" or the table's "Odd" means a name
// was spliced into the SQL text.
void expectNoNamesInSql(const CatalogFake &fake)
{
    for (const auto &c : fake.calls) {
        EXPECT_FALSE(c.sql.contains("drop table")) << c.sql.toStdString();
        EXPECT_FALSE(c.sql.contains("Odd")) << c.sql.toStdString();
    }
}
}

// MsSqlCatalog::TableInfo issues three reads in order: columns, then indexes, then identity
// columns. Each binds the same schema and table parameters.
TEST(MsSqlCatalog, TableInfoStatementsBindNamesAndReadInOrder)
{
    CatalogFake fake;
    // These rows exercise the type texts: a length of -1 on varbinary gives MAX, NVarChar is
    // lower-cased with its length, and decimal takes precision and scale. text with the largest
    // length shows no length.
    fake.answer("INFORMATION_SCHEMA.COLUMNS",
                {"COLUMN_NAME", "DATA_TYPE", "COLUMN_DEFAULT", "IS_NULLABLE", "NUMERIC_PRECISION", "NUMERIC_SCALE",
                 "CHARACTER_MAXIMUM_LENGTH"},
                {{"id", "int", QVariant(), "NO", 10, 0, QVariant()},
                 {"doc", "varbinary", QVariant(), "YES", QVariant(), QVariant(), -1},
                 {"name", "NVarChar", "(N'x')", "YES", QVariant(), QVariant(), 50},
                 {"price", "decimal", "((0))", "NO", 18, 2, QVariant()},
                 {"hash", "binary", QVariant(), "YES", QVariant(), QVariant(), 16},
                 {"notes", "text", QVariant(), "YES", QVariant(), QVariant(), 2147483647}});
    // The primary-key index is left out of IndexColumns. Two rows of ix_name_price join as
    // "name,price" in row order, and is_unique given as 1 still counts as unique.
    fake.answer("sys.indexes", {"is_unique", "is_primary_key", "IndexName", "TableName", "ColumnName"},
                {{true, true, "PK_t", "t", "id"},
                 {false, false, "ix_name_price", "t", "name"},
                 {false, false, "ix_name_price", "t", "price"},
                 {1, 0, "ux_hash", "t", "hash"}});
    fake.answer("is_identity", {"column_name"}, {{"id"}});

    const TTableInfo info = MsSqlCatalog::TableInfo(nullptr, kHostileSchema, kHostileTable);

    ASSERT_EQ(fake.calls.size(), 3);
    EXPECT_EQ(
        fake.statements().at(0),
        "SELECT COLUMN_NAME, DATA_TYPE, COLUMN_DEFAULT, IS_NULLABLE, NUMERIC_PRECISION, NUMERIC_SCALE, "
        "CHARACTER_MAXIMUM_LENGTH FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA=:schema and TABLE_NAME =:table "
        "ORDER BY ORDINAL_POSITION");
    EXPECT_TRUE(fake.statements().at(1).endsWith("where ic.is_included_column = 0 and s.name=:schema and o.name=:table "
                                                 "order by i.index_id, ic.key_ordinal"));
    EXPECT_TRUE(fake.statements().at(2).endsWith("where c.is_identity = 1 and s.name=:schema and o.name=:table"));
    for (const auto &c : fake.calls)
        EXPECT_EQ(c.params, P({{"schema", kHostileSchema}, {"table", kHostileTable}}));
    expectNoNamesInSql(fake);

    EXPECT_EQ(info.FieldNames, (QStringList{"id", "doc", "name", "price", "hash", "notes"}));
    EXPECT_EQ(info.FieldTypes,
              (QStringList{"id=int", "doc=varbinary(MAX)", "name=nvarchar(50)", "price=decimal(18,2)",
                           "hash=binary(16)", "notes=text"}));
    // NOT NULL columns ("NO") are flagged -1 and nullable ones 0. DefaultValues lists only columns
    // with a default, with the server's text kept as given.
    EXPECT_EQ(info.NotNulls, (QStringList{"id=-1", "doc=0", "name=0", "price=-1", "hash=0", "notes=0"}));
    EXPECT_EQ(info.DefaultValues, (QStringList{"name=(N'x')", "price=((0))"}));
    EXPECT_EQ(info.PrimaryKeys, QStringList{"id=-1"});
    EXPECT_EQ(info.IndexColumns, (QStringList{"ix_name_price=name,price", "ux_hash=hash"}));
    EXPECT_EQ(info.IndexKinds, (QStringList{"ix_name_price=NON_UNIQUE", "ux_hash=UNIQUE"}));
    EXPECT_EQ(info.AutoIncrements, QStringList{"id=-1"});
}

// smallmoney shows no precision or scale even though 10 and 4 come back, while numeric shows
// (9,3).
TEST(MsSqlCatalog, FieldTypesSchemasDatabasesAndServerYear)
{
    CatalogFake fake;
    fake.answer("CHARACTER_MAXIMUM_LENGTH FROM",
                {"COLUMN_NAME", "DATA_TYPE", "NUMERIC_PRECISION", "NUMERIC_SCALE", "CHARACTER_MAXIMUM_LENGTH"},
                {{"a", "varchar", QVariant(), QVariant(), -1},
                 {"b", "smallmoney", 10, 4, QVariant()},
                 {"c", "numeric", 9, 3, QVariant()}});
    fake.answer("SCHEMATA", {"SCHEMA_NAME"}, {{"dbo"}, {"sales"}});
    fake.answer("sysdatabases", {"DATABASENAME"}, {{"master"}, {"lobs"}});
    // The answer's column name is empty; ServerYear reads only the value of the one row.
    fake.answer("@@version", {""}, {{"Microsoft SQL Server  2000 - 8.00.2039 (Intel X86)"}});

    EXPECT_EQ(MsSqlCatalog::DBFieldTypes(nullptr, "dbo", "t"),
              (QStringList{"a=varchar(MAX)", "b=smallmoney", "c=numeric(9,3)"}));
    EXPECT_EQ(fake.calls.last().params, P({{"schema", "dbo"}, {"table", "t"}}));
    EXPECT_EQ(MsSqlCatalog::Schemas(nullptr), (QStringList{"dbo", "sales"}));
    EXPECT_EQ(fake.statements().last(),
              "select SCHEMA_NAME from INFORMATION_SCHEMA.SCHEMATA where left(schema_name,3)<>'db_'");
    EXPECT_EQ(MsSqlCatalog::DatabaseNames(nullptr), (QStringList{"master", "lobs"}));
    EXPECT_EQ(fake.statements().last(), "SELECT name AS DATABASENAME FROM master.dbo.sysdatabases");
    EXPECT_EQ(MsSqlCatalog::ServerYear(nullptr), 2000);

    // Of these strings, only those where "2000" is followed directly by " - " give 2000. A service
    // pack between them, another year, a missing dash or empty text all give 0.
    EXPECT_EQ(MsSqlCatalog::ServerYearOf("Microsoft SQL Server 2000 - 8.00.194"), 2000);
    EXPECT_EQ(MsSqlCatalog::ServerYearOf("Microsoft SQL Server 2000 SP4 - 8.00.2039"), 0);
    EXPECT_EQ(MsSqlCatalog::ServerYearOf("Microsoft SQL Server 2019 (RTM-CU22) (KB5027702) - 15.0.4322.2"), 0);
    EXPECT_EQ(MsSqlCatalog::ServerYearOf("Microsoft SQL Server 2008"), 0);
    EXPECT_EQ(MsSqlCatalog::ServerYearOf(""), 0);
}

// OracleCatalog trims and unquotes the names before binding. Example: " \"Scott\" " binds as
// Scott, and "\"My \"\"Docs\"\"\"" binds as My "Docs", with the doubled quotes made single.
TEST(OracleCatalog, StatementsDequoteAndBindNamesOwnerOnlyWithASchema)
{
    CatalogFake fake;
    // NUMBER with precision 10 and scale 0 gives number(10,0). With neither it is plain number,
    // and with scale only it is number(*,2). VARCHAR2 and NCHAR take CHAR_LENGTH. BLOB, CLOB and
    // DATE take no length.
    fake.answer("ALL_TAB_COLUMNS",
                {"COLUMN_NAME", "DATA_TYPE", "CHAR_LENGTH", "DATA_PRECISION", "DATA_SCALE", "NULLABLE", "DATA_DEFAULT"},
                {{"ID", "NUMBER", 0, 10, 0, "N", QVariant()},
                 {"AMOUNT", "NUMBER", 0, QVariant(), QVariant(), "Y", QVariant()},
                 {"RATE", "NUMBER", 0, QVariant(), 2, "Y", QVariant()},
                 {"PRICE", "NUMBER", 0, 12, 2, "Y", "0 "},
                 {"NAME", "VARCHAR2", 30, QVariant(), QVariant(), "Y", QVariant()},
                 {"CODE", "NCHAR", 4, QVariant(), QVariant(), "Y", QVariant()},
                 {"DOC", "BLOB", 0, QVariant(), QVariant(), "Y", QVariant()},
                 {"BODY", "CLOB", 0, QVariant(), QVariant(), "Y", QVariant()},
                 {"MADE", "DATE", 0, QVariant(), QVariant(), "Y", "sysdate"}});
    // Unlike MsSqlCatalog, the primary key's index appears in IndexColumns here, and NONUNIQUE is
    // reported as NON_UNIQUE.
    fake.answer(
        "all_ind_columns", {"COLUMN_NAME", "INDEX_NAME", "UNIQUENESS"},
        {{"ID", "PK_DOCS", "UNIQUE"}, {"NAME", "IX_NAME_CODE", "NONUNIQUE"}, {"CODE", "IX_NAME_CODE", "NONUNIQUE"}});
    fake.answer("all_constraints", {"COLUMN_NAME"}, {{"ID"}});

    const TTableInfo info = OracleCatalog::TableInfo(nullptr, " \"Scott\" ", "\"My \"\"Docs\"\"\"");
    ASSERT_EQ(fake.calls.size(), 3);
    EXPECT_EQ(fake.statements().at(0),
              "SELECT COLUMN_NAME,DATA_TYPE,CHAR_LENGTH,DATA_PRECISION,DATA_SCALE, NULLABLE, DATA_DEFAULT "
              "FROM ALL_TAB_COLUMNS WHERE TABLE_NAME=:table_name and OWNER=:owner order by COLUMN_ID");
    EXPECT_EQ(fake.statements().at(1),
              "SELECT c.column_name, i.index_name, i.uniqueness FROM all_ind_columns c, all_indexes i "
              "where c.index_owner=i.owner and c.index_name=i.index_name and c.table_name=i.table_name "
              "and i.TABLE_NAME=:table_name and i.TABLE_OWNER=:owner order by i.index_name, c.column_position");
    EXPECT_TRUE(fake.statements().at(2).endsWith(
        "AND cons.table_name=:table_name and cons.owner=:owner order by cols.position"));
    for (const auto &c : fake.calls)
        EXPECT_EQ(c.params, P({{"table_name", "My \"Docs\""}, {"owner", "Scott"}}));

    // Schema in the result is the text as passed in, quotes and blanks included, not the form that
    // was bound.
    EXPECT_EQ(info.Schema, " \"Scott\" ") << "the names given stay in the result";
    EXPECT_EQ(info.FieldTypes,
              (QStringList{"ID=number(10,0)", "AMOUNT=number", "RATE=number(*,2)", "PRICE=number(12,2)",
                           "NAME=varchar2(30)", "CODE=nchar(4)", "DOC=blob", "BODY=clob", "MADE=date"}));
    EXPECT_EQ(info.NotNulls.first(), "ID=-1");
    EXPECT_EQ(info.NotNulls.at(1), "AMOUNT=0");
    EXPECT_EQ(info.DefaultValues, (QStringList{"PRICE=0 ", "MADE=sysdate"}));
    EXPECT_EQ(info.IndexColumns, (QStringList{"PK_DOCS=ID", "IX_NAME_CODE=NAME,CODE"}));
    EXPECT_EQ(info.IndexKinds, (QStringList{"PK_DOCS=UNIQUE", "IX_NAME_CODE=NON_UNIQUE"}));
    EXPECT_EQ(info.PrimaryKeys, QStringList{"ID=-1"});
    EXPECT_TRUE(info.AutoIncrements.isEmpty());

    // The same fake stays installed as runner, so clearing both lists starts a fresh recording
    // without a new fake.
    fake.calls.clear();
    fake.answers.clear();
    fake.answer("ALL_TAB_COLUMNS", {"COLUMN_NAME", "DATA_TYPE"}, {{"ID", "NUMBER"}, {"NAME", "VARCHAR2"}});
    // With an empty schema, the statement has no OWNER clause and binds only table_name. This
    // shorter read keeps the type text as the server gave it, in capitals.
    EXPECT_EQ(OracleCatalog::DBFieldTypes(nullptr, "", "DOCS"), (QStringList{"ID=NUMBER", "NAME=VARCHAR2"}));
    EXPECT_EQ(fake.statements().at(0),
              "SELECT COLUMN_NAME,DATA_TYPE FROM ALL_TAB_COLUMNS WHERE TABLE_NAME=:table_name order by COLUMN_ID");
    EXPECT_EQ(fake.calls.at(0).params, P({{"table_name", "DOCS"}}));
}

TEST(OracleCatalog, SchemasAndDefaultSchema)
{
    CatalogFake fake;
    fake.answer("all_users", {"USERNAME"}, {{"HR"}, {"PUBLIC"}, {"SCOTT"}});
    // The blanks around SCOTT are trimmed by DefaultSchema.
    fake.answer("CURRENT_SCHEMA", {"CURRENT_SCHEMA"}, {{" SCOTT "}});
    EXPECT_EQ(OracleCatalog::Schemas(nullptr), (QStringList{"HR", "PUBLIC", "SCOTT"}));
    EXPECT_EQ(fake.statements().last(),
              "select username from sys.all_users union all select 'PUBLIC' username from dual order by 1");
    EXPECT_EQ(OracleCatalog::DefaultSchema(nullptr), "SCOTT");
    EXPECT_EQ(fake.statements().last(), "select SYS_CONTEXT('USERENV','CURRENT_SCHEMA') CURRENT_SCHEMA from dual");

    // A second fake installs its own runner over the first, so from here on the statements go to
    // failing. The server error is swallowed and DefaultSchema returns an empty string.
    CatalogFake failing;
    failing.fail("CURRENT_SCHEMA", "ORA-00942");
    EXPECT_EQ(OracleCatalog::DefaultSchema(nullptr), QString());
}

// DB2Catalog::Constraints flags a column -1 as primary key when KEYSEQ is positive, and 0 when it
// is 0 or NULL. It flags auto-increment only for GENERATED "D"; "A", a blank and NULL all give 0.
TEST(DB2Catalog, ConstraintsSchemasAndDefaultSchema)
{
    CatalogFake fake;
    fake.answer("syscat.COLUMNS", {"COLNAME", "KEYSEQ", "GENERATED"},
                {{"ID", 1, "D"}, {"SEQ", 2, "A"}, {"DOC", QVariant(), " "}, {"NAME", 0, QVariant()}});
    TTableInfo info;
    DB2Catalog::Constraints(nullptr, "LOBS", "Docs", info);
    // Compared raw, not squeezed, so the line breaks in the statement are part of what is checked.
    EXPECT_EQ(fake.calls.last().sql,
              "SELECT COLNAME, KEYSEQ, GENERATED FROM syscat.COLUMNS WHERE \ntabschema=:schema and \ntabname=:table "
              "ORDER BY COLNO");
    EXPECT_EQ(fake.calls.last().params, P({{"schema", "LOBS"}, {"table", "Docs"}}));
    EXPECT_EQ(info.PrimaryKeys, (QStringList{"ID=-1", "SEQ=-1", "DOC=0", "NAME=0"}));
    EXPECT_EQ(info.AutoIncrements, (QStringList{"ID=-1", "SEQ=0", "DOC=0", "NAME=0"}))
        << "a column generated always is not flagged";

    // An empty schema drops both the tabschema clause and its parameter.
    DB2Catalog::Constraints(nullptr, "", "Docs", info);
    EXPECT_EQ(fake.calls.last().sql,
              "SELECT COLNAME, KEYSEQ, GENERATED FROM syscat.COLUMNS WHERE \ntabname=:table ORDER BY COLNO");
    EXPECT_EQ(fake.calls.last().params, P({{"table", "Docs"}}));

    // Added after the earlier answer, which these statements do not match. The schema names come
    // padded with blanks, and Schemas and DefaultSchema trim them.
    fake.answer("SYSSCHEMATA", {"NAME"}, {{"SYSIBM  "}, {"LOBS    "}});
    fake.answer("sysdummy1", {"1"}, {{"LOBS    "}});
    EXPECT_EQ(DB2Catalog::Schemas(nullptr), (QStringList{"SYSIBM", "LOBS"}));
    EXPECT_EQ(DB2Catalog::DefaultSchema(nullptr), "LOBS");
    EXPECT_EQ(fake.statements().last(), "select CURRENT schema from sysibm.sysdummy1");

    // SYSSCHEMATA unreadable: the schemas come from systables; both failing give nothing and no error.
    CatalogFake fallback;
    fallback.fail("SYSSCHEMATA", "SQL0551N");
    fallback.answer("systables", {"TABLE_SCHEMA"}, {{"APP "}, {"LOBS"}});
    EXPECT_EQ(DB2Catalog::Schemas(nullptr), (QStringList{"APP", "LOBS"}));
    EXPECT_EQ(fallback.statements().last(), "select distinct table_schema from systables");
    // With every source failing, Schemas and DefaultSchema return empty values without raising.
    CatalogFake broken;
    broken.fail("SYSSCHEMATA", "SQL0551N");
    broken.fail("systables", "SQL0204N");
    broken.fail("sysdummy1", "SQL0204N");
    EXPECT_TRUE(DB2Catalog::Schemas(nullptr).isEmpty());
    EXPECT_EQ(DB2Catalog::DefaultSchema(nullptr), QString());

    // Unlike the schema reads, Constraints lets the server error through to the caller.
    CatalogFake failingKeys;
    failingKeys.fail("syscat.COLUMNS", "SQL0204N");
    EXPECT_THROW(DB2Catalog::Constraints(nullptr, "", "Docs", info), EDatabaseError);
}

// AccessCatalog::Constraints takes a column named Id as the key without touching the catalog.
// Otherwise it reads SpecialColumns metadata and keeps only the first column returned. Each call
// logs "schema.table", which is ".t" for an empty schema.
TEST(AccessCatalog, IdColumnIsTheKeyElseTheFirstSpecialColumn)
{
    CatalogFake fake;
    fake.answer("meta:SpecialColumns", {"TABLE_NAME", "COLUMN_NAME", "COLUMN_POSITION"},
                {{"t", "code", 1}, {"t", "part", 2}});
    QStringList logged;
    SetCatalogLogSink([&](const QString &line) { logged << line; });

    TTableInfo withId;
    withId.FieldNames = {"name", "Id", "doc"};
    AccessCatalog::Constraints(nullptr, "", "t", withId);
    EXPECT_EQ(withId.PrimaryKeys, QStringList{"Id=-1"});
    EXPECT_TRUE(fake.calls.isEmpty()) << "the special columns are not read";
    EXPECT_EQ(logged,
              (QStringList{"TAccessDBDictionary.GetConstraints: .t",
                           "TAccessDBDictionary.GetConstraints: guess pk is id column."}));

    // Two special columns come back, but only "code" becomes the key. The metadata read binds
    // TABLE_SCHEMA and TABLE_NAME.
    TTableInfo withoutId;
    withoutId.FieldNames = {"code", "part", "doc"};
    AccessCatalog::Constraints(nullptr, "", "t", withoutId);
    ASSERT_EQ(fake.calls.size(), 1);
    EXPECT_EQ(fake.calls.at(0).metaDataKind, "SpecialColumns");
    EXPECT_EQ(fake.calls.at(0).params, P({{"TABLE_SCHEMA", ""}, {"TABLE_NAME", "t"}}));
    EXPECT_EQ(withoutId.PrimaryKeys, QStringList{"code=-1"});
    // The sink lambda holds a reference to logged, which is destroyed when this test ends. Later
    // catalog logging would otherwise write through that reference.
    SetCatalogLogSink(nullptr);
}

// DBFCatalog names each index after its column, ignoring the INDEX_NAME values, and marks every
// one NON_UNIQUE. UniqueIndexFields still returns those same columns.
TEST(DBFCatalog, EveryIndexedColumnIsAnIndexOfItsOwn)
{
    CatalogFake fake;
    fake.answer("meta:IndexColumns", {"INDEX_NAME", "COLUMN_NAME"}, {{"x", "CODE"}, {"y", "NAME"}});
    TTableInfo info;
    DBFCatalog::Indexes(nullptr, "", "people", info);
    EXPECT_EQ(fake.calls.at(0).params, P({{"TABLE_SCHEMA", ""}, {"TABLE_NAME", "people"}}));
    EXPECT_EQ(info.IndexKinds, (QStringList{"CODE=NON_UNIQUE", "NAME=NON_UNIQUE"}));
    EXPECT_EQ(info.IndexColumns, (QStringList{"CODE=CODE", "NAME=NAME"}));
    EXPECT_EQ(DBFCatalog::UniqueIndexFields(nullptr, "", "people"), (QStringList{"CODE", "NAME"}));
}

// TypeText rules per server. For MsSqlCatalog, only var types turn -1 into MAX (char keeps -1),
// and image shows no length. PostgresCatalog omits absent precision or length, and in types mode
// drops double precision's 53. MysqlCatalog drops longblob's length. OracleCatalog lower-cases the
// type and shows FLOAT without 126.
TEST(CatalogTypeTexts, RulesOfEachServer)
{
    struct Case {
        const char *server, *type, *precision, *scale, *length, *expected;
    };
    // For MySQL the length column doubles as COLUMN_TYPE where enum/set need it.
    const Case cases[] = {
        {"mssql-info", "varchar", "", "", "-1", "varchar(MAX)"},
        {"mssql-info", "nchar", "", "", "10", "nchar(10)"},
        {"mssql-info", "char", "", "", "-1", "char(-1)"},
        {"mssql-info", "decimal", "18", "2", "", "decimal(18,2)"},
        {"mssql-info", "image", "", "", "2147483647", "image"},
        {"mssql-types", "varbinary", "", "", "-1", "varbinary(MAX)"},
        {"pg-info", "numeric", "", "", "", "numeric"},
        {"pg-info", "numeric", "10", "3", "", "numeric(10,3)"},
        {"pg-info", "character varying", "", "", "40", "character varying(40)"},
        {"pg-info", "character varying", "", "", "", "character varying"},
        {"pg-info", "character", "", "", "3", "character(3)"},
        {"pg-info", "bytea", "", "", "", "bytea"},
        {"pg-types", "double precision", "53", "", "", "double precision"},
        {"mysql-info", "decimal", "10", "2", "", "decimal(10,2)"},
        {"mysql-info", "varbinary", "", "", "255", "varbinary(255)"},
        {"mysql-info", "longblob", "", "", "4294967295", "longblob"},
        {"oracle", "NUMBER", "", "", "", "number"},
        {"oracle", "NVARCHAR2", "", "", "20", "nvarchar2(20)"},
        {"oracle", "FLOAT", "126", "", "", "float"},
    };
    for (const Case &c : cases) {
        const QString s = c.server;
        QString got;
        if (s == "mssql-info" || s == "mssql-types")
            got = MsSqlCatalog::TypeText(c.type, c.precision, c.scale, c.length, s == "mssql-info");
        else if (s == "pg-info" || s == "pg-types")
            got = PostgresCatalog::TypeText(c.type, c.precision, c.scale, c.length, s == "pg-info");
        else if (s == "mysql-info")
            got = MysqlCatalog::TypeText(c.type, c.precision, c.scale, c.length, QString());
        else
            got = OracleCatalog::TypeText(c.type, c.precision, c.scale, c.length);
        EXPECT_EQ(got, QString::fromUtf8(c.expected)) << c.server << " " << c.type;
    }
    // For enum, the fifth argument (the column's full type) is returned as is.
    EXPECT_EQ(MysqlCatalog::TypeText("enum", "", "", "5", "enum('red','Green')"), "enum('red','Green')");
}

#include "db/adapters/mssql/UMsSqlDBDictionary.h"
#include "db/adapters/oracle/UOracleDBDictionary.h"
#include "platform/URttiUtil.h"

// Dictionaries are created by class name through TRttiUtil. A version string that does not give
// 2000 sends the SQL Server dictionary to MsSqlCatalog's reads.
TEST(CatalogDictionaries, SqlServerAfter2000AndOracleReadTheirOwnCatalogs)
{
    CatalogFake fake;
    fake.answer("@@version", {""}, {{"Microsoft SQL Server 2019 (RTM-CU22) - 15.0.4322.2 (X64)"}});
    fake.answer("INFORMATION_SCHEMA.COLUMNS",
                {"COLUMN_NAME", "DATA_TYPE", "COLUMN_DEFAULT", "IS_NULLABLE", "NUMERIC_PRECISION", "NUMERIC_SCALE",
                 "CHARACTER_MAXIMUM_LENGTH"},
                {{"doc", "varbinary", QVariant(), "YES", QVariant(), QVariant(), -1}});
    QStringList logged;
    SetCatalogLogSink([&](const QString &line) { logged << line; });

    std::unique_ptr<TMsSqlDBDictionary> mssql(
        TRttiUtil::CreateObjectAs<TMsSqlDBDictionary>("UMsSqlDBDictionary.TMsSqlDBDictionary"));
    auto info = mssql->GetTableInfo("dbo", "Lob Docs");
    EXPECT_EQ(info->Schema, "dbo");
    EXPECT_EQ(info->TableName, "Lob Docs");
    EXPECT_EQ(info->FieldTypes, QStringList{"doc=varbinary(MAX)"});
    // Four statements in all: the version query, then the three TableInfo reads. The index read
    // matches no answer and gets empty rows.
    ASSERT_EQ(fake.statements().size(), 4);
    EXPECT_EQ(fake.statements().at(0), "select @@version");
    EXPECT_TRUE(fake.statements().at(1).contains("INFORMATION_SCHEMA.COLUMNS"));
    EXPECT_TRUE(fake.statements().at(3).contains("is_identity"));
    EXPECT_EQ(logged, QStringList{"TMsSqlDBDictionary.GetTableInfo: dbo.Lob Docs"});

    fake.calls.clear();
    logged.clear();
    std::unique_ptr<TOracleDBDictionary> oracle(
        TRttiUtil::CreateObjectAs<TOracleDBDictionary>("UOracleDBDictionary.TOracleDBDictionary"));
    // With an empty schema, all three Oracle reads bind only table_name, and none carries an
    // :owner clause.
    oracle->GetTableInfo("", "DOCS");
    EXPECT_EQ(logged, QStringList{"TOracleDBDictionary.GetTableInfo: .DOCS"});
    ASSERT_EQ(fake.calls.size(), 3);
    for (const auto &c : fake.calls) {
        EXPECT_EQ(c.params, P({{"table_name", "DOCS"}}));
        EXPECT_FALSE(c.sql.contains(":owner"));
    }
    SetCatalogLogSink(nullptr);
}
