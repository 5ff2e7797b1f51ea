/*
 * Reads MySQL metadata from INFORMATION_SCHEMA: schemas, each table's columns with their
 * auto-increment flags and indexes, and a table's column types. TableInfo runs the column query
 * once and reads its rows twice, first for types through TypeText and then for the EXTRA flags. It
 * then folds the STATISTICS rows into indexes.
 */
#include "db/adapters/mysql/UMysqlCatalog.h"

namespace {
const char *const kColumnsSql =
    "SELECT COLUMN_NAME, DATA_TYPE, COLUMN_TYPE, COLUMN_DEFAULT, IS_NULLABLE, CHARACTER_MAXIMUM_LENGTH, "
    "NUMERIC_PRECISION, NUMERIC_SCALE, EXTRA FROM INFORMATION_SCHEMA.COLUMNS "
    "WHERE TABLE_SCHEMA=:schema and TABLE_NAME =:table ORDER BY ORDINAL_POSITION";
// Ordered by index name and position, so each index's columns arrive together and in key order.
const char *const kIndexesSql = "SELECT INDEX_NAME,COLUMN_NAME,NON_UNIQUE  FROM INFORMATION_SCHEMA.STATISTICS  "
                                "WHERE TABLE_SCHEMA = :schema and TABLE_NAME=:table ORDER BY INDEX_NAME, SEQ_IN_INDEX";
const char *const kFieldTypesSql = "SELECT COLUMN_NAME, COLUMN_TYPE FROM INFORMATION_SCHEMA.COLUMNS "
                                   "WHERE TABLE_SCHEMA=:schema and TABLE_NAME =:table ORDER BY ORDINAL_POSITION";
}

namespace MysqlCatalog {

QStringList Schemas(TUniConnection *connection)
{
    return TCatalogQuery::Run(connection, QStringLiteral("select SCHEMA_NAME from INFORMATION_SCHEMA.SCHEMATA"))
        .Texts(QStringLiteral("SCHEMA_NAME"));
}

QString TypeText(const QString &dataType, const QString &precision, const QString &scale, const QString &length,
                 const QString &columnType)
{
    const QString t = dataType.toLower();
    // "decimal", "numeric" and any names that contain them take precision and scale.
    if (t.contains(QLatin1String("decimal")) || t.contains(QLatin1String("numeric")))
        return TypeWithPrecision(t, precision, scale);
    // The values are the type of an enum or set: enum('a','b'), not a length.
    if ((t == QLatin1String("enum") || t == QLatin1String("set")) && !columnType.isEmpty())
        return columnType;
    static const QStringList lengthTypes{"char", "varchar", "enum", "varbinary", "binary"};
    // An enum with an empty column type falls through to here and gets a length; a set with an
    // empty column type returns just "set".
    if (lengthTypes.contains(t))
        return TypeWithLength(t, length);
    return t;
}

TTableInfo TableInfo(TUniConnection *connection, const QString &schema, const QString &table)
{
    TTableInfo info(schema, table);
    const TCatalogRows columns =
        TCatalogQuery::Run(connection, QString::fromLatin1(kColumnsSql), SchemaTableParams(schema, table));
    ReadInformationSchemaColumns(
        info, columns,
        [&columns](const QString &type, const QString &precision, const QString &scale, const QString &length, int r) {
            return TypeText(type, precision, scale, length, columns.Text(r, QStringLiteral("COLUMN_TYPE")));
        });
    // Every column gets an entry: "-1" when EXTRA is auto_increment, "0" otherwise.
    for (int r = 0; r < columns.Count(); ++r)
        SetStringsValue(info.AutoIncrements, columns.Text(r, QStringLiteral("COLUMN_NAME")),
                        columns.Text(r, QStringLiteral("EXTRA")) == QLatin1String("auto_increment")
                            ? QStringLiteral("-1")
                            : QStringLiteral("0"));

    const TCatalogRows indexes =
        TCatalogQuery::Run(connection, QString::fromLatin1(kIndexesSql), SchemaTableParams(schema, table));
    for (int r = 0; r < indexes.Count(); ++r) {
        const QString index = indexes.Text(r, QStringLiteral("INDEX_NAME"));
        // The index named PRIMARY is the primary key, and NON_UNIQUE "0" marks a unique index.
        AddIndexRow(info, index, indexes.Text(r, QStringLiteral("COLUMN_NAME")), index == QLatin1String("PRIMARY"),
                    indexes.Text(r, QStringLiteral("NON_UNIQUE")) == QLatin1String("0"));
    }
    return info;
}

QStringList DBFieldTypes(TUniConnection *connection, const QString &schema, const QString &table)
{
    const TCatalogRows rows =
        TCatalogQuery::Run(connection, QString::fromLatin1(kFieldTypesSql), SchemaTableParams(schema, table));
    QStringList list;
    for (int r = 0; r < rows.Count(); ++r)
        SetStringsValue(list, rows.Text(r, QStringLiteral("COLUMN_NAME")),
                        rows.Text(r, QStringLiteral("COLUMN_TYPE")).toLower());
    return list;
}

}
