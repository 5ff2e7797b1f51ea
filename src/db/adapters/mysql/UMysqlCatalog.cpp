#include "db/adapters/mysql/UMysqlCatalog.h"

namespace {
const char *const kColumnsSql =
    "SELECT COLUMN_NAME, DATA_TYPE, COLUMN_TYPE, COLUMN_DEFAULT, IS_NULLABLE, CHARACTER_MAXIMUM_LENGTH, "
    "NUMERIC_PRECISION, NUMERIC_SCALE, EXTRA FROM INFORMATION_SCHEMA.COLUMNS "
    "WHERE TABLE_SCHEMA=:schema and TABLE_NAME =:table ORDER BY ORDINAL_POSITION";
const char *const kIndexesSql =
    "SELECT INDEX_NAME,COLUMN_NAME,NON_UNIQUE  FROM INFORMATION_SCHEMA.STATISTICS  "
    "WHERE TABLE_SCHEMA = :schema and TABLE_NAME=:table ORDER BY INDEX_NAME, SEQ_IN_INDEX";
const char *const kFieldTypesSql =
    "SELECT COLUMN_NAME, COLUMN_TYPE FROM INFORMATION_SCHEMA.COLUMNS "
    "WHERE TABLE_SCHEMA=:schema and TABLE_NAME =:table ORDER BY ORDINAL_POSITION";

TCatalogParams names(const QString &schema, const QString &table)
{
    return {{QStringLiteral("schema"), schema}, {QStringLiteral("table"), table}};
}
}

namespace MysqlCatalog {

QStringList Schemas(TUniConnection *connection)
{
    const TCatalogRows rows =
        TCatalogQuery::Run(connection, QStringLiteral("select SCHEMA_NAME from INFORMATION_SCHEMA.SCHEMATA"));
    QStringList list;
    for (int r = 0; r < rows.Count(); ++r)
        list << rows.Text(r, QStringLiteral("SCHEMA_NAME"));
    return list;
}

QString TypeText(const QString &dataType, const QString &precision, const QString &scale, const QString &length,
                 const QString &columnType)
{
    const QString t = dataType.toLower();
    if (t.contains(QLatin1String("decimal")) || t.contains(QLatin1String("numeric")))
        return TypeWithPrecision(t, precision, scale);
    // The values are the type of an enum or set: enum('a','b'), not a length.
    if ((t == QLatin1String("enum") || t == QLatin1String("set")) && !columnType.isEmpty())
        return columnType;
    static const QStringList lengthTypes{"char", "varchar", "enum", "varbinary", "binary"};
    if (lengthTypes.contains(t))
        return TypeWithLength(t, length);
    return t;
}

TTableInfo TableInfo(TUniConnection *connection, const QString &schema, const QString &table)
{
    TTableInfo info;
    info.Schema = schema;
    info.TableName = table;

    const TCatalogRows columns = TCatalogQuery::Run(connection, QString::fromLatin1(kColumnsSql), names(schema, table));
    for (int r = 0; r < columns.Count(); ++r) {
        const QString name = columns.Text(r, QStringLiteral("COLUMN_NAME"));
        info.FieldNames << name;
        SetStringsValue(info.FieldTypes, name,
                     TypeText(columns.Text(r, QStringLiteral("DATA_TYPE")), columns.Text(r, QStringLiteral("NUMERIC_PRECISION")),
                              columns.Text(r, QStringLiteral("NUMERIC_SCALE")),
                              columns.Text(r, QStringLiteral("CHARACTER_MAXIMUM_LENGTH")),
                              columns.Text(r, QStringLiteral("COLUMN_TYPE"))));
        SetStringsValue(info.NotNulls, name,
                     columns.Text(r, QStringLiteral("IS_NULLABLE")) == QLatin1String("NO") ? QStringLiteral("-1") : QStringLiteral("0"));
        SetStringsValue(info.DefaultValues, name, columns.Text(r, QStringLiteral("COLUMN_DEFAULT")));
        SetStringsValue(info.AutoIncrements, name,
                     columns.Text(r, QStringLiteral("EXTRA")) == QLatin1String("auto_increment") ? QStringLiteral("-1")
                                                                                                : QStringLiteral("0"));
    }

    const TCatalogRows indexes = TCatalogQuery::Run(connection, QString::fromLatin1(kIndexesSql), names(schema, table));
    for (int r = 0; r < indexes.Count(); ++r) {
        const QString index = indexes.Text(r, QStringLiteral("INDEX_NAME"));
        const QString column = indexes.Text(r, QStringLiteral("COLUMN_NAME"));
        if (index == QLatin1String("PRIMARY")) {
            SetStringsValue(info.PrimaryKeys, column, QStringLiteral("-1"));
            continue;
        }
        AppendIndexColumn(info.IndexColumns, index, column);
        SetStringsValue(info.IndexKinds, index,
                     indexes.Text(r, QStringLiteral("NON_UNIQUE")) == QLatin1String("0") ? QStringLiteral("UNIQUE")
                                                                                         : QStringLiteral("NON_UNIQUE"));
    }
    return info;
}

QStringList DBFieldTypes(TUniConnection *connection, const QString &schema, const QString &table)
{
    const TCatalogRows rows = TCatalogQuery::Run(connection, QString::fromLatin1(kFieldTypesSql), names(schema, table));
    QStringList list;
    for (int r = 0; r < rows.Count(); ++r)
        SetStringsValue(list, rows.Text(r, QStringLiteral("COLUMN_NAME")), rows.Text(r, QStringLiteral("COLUMN_TYPE")).toLower());
    return list;
}

}
