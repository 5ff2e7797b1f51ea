/*
 * Reads SQL Server metadata: schemas, database names, the product year, and each table's columns,
 * indexes, identity columns and field types. TypeText turns a DATA_TYPE row into type text.
 * TableInfo and DBFieldTypes pass TypeText to the shared catalog helpers through std::bind, which
 * fixes its last argument, and TableInfo adds the identity columns after the shared read.
 */
#include "db/adapters/mssql/UMsSqlCatalog.h"

#include <functional>

using namespace std::placeholders;

namespace {
const char *const kColumnsSql =
    "SELECT COLUMN_NAME, DATA_TYPE, COLUMN_DEFAULT, IS_NULLABLE, NUMERIC_PRECISION, NUMERIC_SCALE, "
    "CHARACTER_MAXIMUM_LENGTH FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA=:schema and TABLE_NAME =:table "
    "ORDER BY ORDINAL_POSITION";
// Included columns are left out, so only key columns appear. Rows are ordered by index and key
// position, which keeps each index's columns together and in key order.
const char *const kIndexesSql =
    "select i.is_unique,i.is_primary_key, i.name as IndexName, o.name as TableName,  co.[name] as ColumnName "
    "from sys.indexes i  join sys.objects o on i.object_id = o.object_id "
    "join sys.schemas s on s.schema_id = o.schema_id "
    "join sys.index_columns ic on ic.object_id = i.object_id  and ic.index_id = i.index_id "
    "join sys.columns co on co.object_id = i.object_id  and co.column_id = ic.column_id "
    "where ic.is_included_column = 0 and s.name=:schema and o.name=:table "
    "order by i.index_id, ic.key_ordinal";
const char *const kIdentitySql =
    "select c.name as column_name from sys.objects o inner join sys.columns c on o.object_id = c.object_id "
    "join sys.schemas s on s.schema_id = o.schema_id "
    "where c.is_identity = 1 and s.name=:schema and o.name=:table";
const char *const kFieldTypesSql =
    "SELECT COLUMN_NAME, DATA_TYPE, NUMERIC_PRECISION, NUMERIC_SCALE, CHARACTER_MAXIMUM_LENGTH "
    "FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA=:schema and TABLE_NAME =:table ORDER BY ORDINAL_POSITION";
}

namespace MsSqlCatalog {

QStringList Schemas(TUniConnection *connection)
{
    // Schema names whose first three letters are "db_" are skipped.
    return TCatalogQuery::Run(
               connection,
               QStringLiteral("select SCHEMA_NAME from INFORMATION_SCHEMA.SCHEMATA where left(schema_name,3)<>'db_'"))
        .Texts(QStringLiteral("SCHEMA_NAME"));
}

QStringList DatabaseNames(TUniConnection *connection)
{
    return TCatalogQuery::Run(connection, QStringLiteral("SELECT name AS DATABASENAME FROM master.dbo.sysdatabases"))
        .Texts(QStringLiteral("DATABASENAME"));
}

// The year is the text between "Microsoft SQL Server" and the next dash: "Microsoft SQL Server
// 2005 - 9.00" gives 2005. A missing name or dash gives 0, and so does any extra text in that
// span, as in "2019 (RTM)".
int ServerYearOf(const QString &versionText)
{
    const QString start = QStringLiteral("Microsoft SQL Server");
    const int s = versionText.indexOf(start);
    if (s < 0)
        return 0;
    const QString after = versionText.mid(s + start.size());
    const int e = after.indexOf(QLatin1Char('-'));
    if (e < 0)
        return 0;
    bool ok = false;
    const int year = after.left(e).trimmed().toInt(&ok);
    return ok ? year : 0;
}

int ServerYear(TUniConnection *connection)
{
    const TCatalogRows rows = TCatalogQuery::Run(connection, QStringLiteral("select @@version"));
    // When no row comes back, an empty text is used, which gives year 0.
    return ServerYearOf(rows.IsEmpty() ? QString() : rows.First(0));
}

QString TypeText(const QString &dataType, const QString &precision, const QString &scale, const QString &length,
                 bool forTableInfo)
{
    const QString t = dataType.toLower();
    // Table info matches any type that contains decimal or numeric; field-type lists match only
    // those exact names.
    const bool numeric = forTableInfo ? (t.contains(QLatin1String("decimal")) || t.contains(QLatin1String("numeric")))
                                      : (t == QLatin1String("decimal") || t == QLatin1String("numeric"));
    if (numeric)
        return TypeWithPrecision(t, precision, scale);
    static const QStringList maxTypes{"varchar", "nvarchar", "varbinary"};
    // binary(n) keeps its length like char(n): without it the type means binary(1).
    static const QStringList lengthTypes{"varchar", "nvarchar", "varbinary", "char", "nchar", "binary"};
    // For example, nvarchar with length "-1" is given "MAX", and varchar with "50" keeps "50".
    // Types outside this list, such as "int", return the lower-cased name alone.
    if (lengthTypes.contains(t))
        return TypeWithLength(t,
                              (length == QLatin1String("-1") && maxTypes.contains(t)) ? QStringLiteral("MAX") : length);
    return t;
}

TTableInfo TableInfo(TUniConnection *connection, const QString &schema, const QString &table)
{
    // The four names are the index, column, primary-key and uniqueness columns of kIndexesSql.
    // TypeText is bound with forTableInfo true.
    TTableInfo info =
        CatalogTableInfo(connection, schema, table, QString::fromLatin1(kColumnsSql), QString::fromLatin1(kIndexesSql),
                         {QStringLiteral("IndexName"), QStringLiteral("ColumnName"), QStringLiteral("is_primary_key"),
                          QStringLiteral("is_unique")},
                         std::bind(TypeText, _1, _2, _3, _4, true));
    const TCatalogRows identity =
        TCatalogQuery::Run(connection, QString::fromLatin1(kIdentitySql), SchemaTableParams(schema, table));
    // Only identity columns get an entry, set to "-1"; other columns get none here.
    for (int r = 0; r < identity.Count(); ++r)
        SetStringsValue(info.AutoIncrements, identity.Text(r, QStringLiteral("column_name")), QStringLiteral("-1"));
    return info;
}

QStringList DBFieldTypes(TUniConnection *connection, const QString &schema, const QString &table)
{
    // Here TypeText is bound with forTableInfo false, so only the exact decimal and numeric names
    // get precision and scale.
    return InformationSchemaFieldTypes(
        TCatalogQuery::Run(connection, QString::fromLatin1(kFieldTypesSql), SchemaTableParams(schema, table)),
        std::bind(TypeText, _1, _2, _3, _4, false));
}

}
