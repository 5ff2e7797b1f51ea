#include "db/adapters/postgres/UPostgresCatalog.h"

#include "platform/Exceptions.h"

namespace {
const char *const kColumnsSql =
    "SELECT COLUMN_NAME, DATA_TYPE, COLUMN_DEFAULT, IS_NULLABLE, CHARACTER_MAXIMUM_LENGTH, NUMERIC_PRECISION, "
    "NUMERIC_SCALE FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA=:schema and TABLE_NAME =:table "
    "ORDER BY ORDINAL_POSITION";
const char *const kIndexesSql =
    "select i.relname as index_name, a.attname as column_name,  ix.indisunique, ix.indisprimary  "
    "from pg_class t, pg_class i, pg_index ix, pg_attribute a, pg_namespace n  "
    "where t.oid = ix.indrelid and i.oid = ix.indexrelid and a.attrelid = t.oid  "
    "and a.attnum = ANY(ix.indkey) and n.oid=t.relnamespace and t.relkind in ('r', 'p')  "
    "and t.relname=:table and n.nspname=:schema "
    "order by i.relname, array_position(ix.indkey::int2[], a.attnum)";
const char *const kFieldTypesSql =
    "SELECT COLUMN_NAME, DATA_TYPE,CHARACTER_MAXIMUM_LENGTH,NUMERIC_PRECISION, NUMERIC_SCALE "
    "FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA=:schema and TABLE_NAME =:table ORDER BY ORDINAL_POSITION";

TCatalogParams names(const QString &schema, const QString &table)
{
    return {{QStringLiteral("schema"), schema}, {QStringLiteral("table"), table}};
}
}

namespace PostgresCatalog {

QStringList Schemas(TUniConnection *connection)
{
    const TCatalogRows rows =
        TCatalogQuery::Run(connection, QStringLiteral("select SCHEMA_NAME from INFORMATION_SCHEMA.SCHEMATA"));
    QStringList list;
    for (int r = 0; r < rows.Count(); ++r)
        list << rows.Text(r, QStringLiteral("SCHEMA_NAME"));
    return list;
}

QString DefaultSchema(TUniConnection *connection)
{
    QString schema = QStringLiteral("public");
    try {
        const TCatalogRows rows = TCatalogQuery::Run(connection, QStringLiteral("select current_schema()"));
        if (!rows.IsEmpty())
            schema = rows.First(0).trimmed();
    } catch (const Exception &) {
    }
    return schema;
}

QStringList DatabaseNames(TUniConnection *connection)
{
    const TCatalogRows rows = TCatalogQuery::Run(connection,
        QStringLiteral("SELECT datname FROM pg_database WHERE datistemplate = false"));
    QStringList list;
    for (int r = 0; r < rows.Count(); ++r)
        list << rows.Text(r, QStringLiteral("datname"));
    return list;
}

QString TypeText(const QString &dataType, const QString &precision, const QString &scale, const QString &length,
                 bool forTableInfo)
{
    const QString t = dataType.toLower();
    const bool numeric = forTableInfo ? (t.contains(QLatin1String("decimal")) || t.contains(QLatin1String("numeric")))
                                      : (t == QLatin1String("decimal") || t == QLatin1String("numeric"));
    if (numeric) {
        // numeric without precision takes any value: "numeric", never "numeric(,)".
        if (precision.isEmpty() && scale.isEmpty())
            return t;
        return TypeWithPrecision(t, precision, scale);
    }
    // The catalog names char(n) "character"; its length matters as much as varchar's.
    static const QStringList lengthTypes{"char", "varchar", "character varying", "character"};
    if (lengthTypes.contains(t) && !length.isEmpty())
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
                              columns.Text(r, QStringLiteral("CHARACTER_MAXIMUM_LENGTH")), true));
        SetStringsValue(info.NotNulls, name,
                     columns.Text(r, QStringLiteral("IS_NULLABLE")) == QLatin1String("NO") ? QStringLiteral("-1") : QStringLiteral("0"));
        SetStringsValue(info.DefaultValues, name, columns.Text(r, QStringLiteral("COLUMN_DEFAULT")));
    }

    const TCatalogRows indexes = TCatalogQuery::Run(connection, QString::fromLatin1(kIndexesSql), names(schema, table));
    for (int r = 0; r < indexes.Count(); ++r) {
        const QString index = indexes.Text(r, QStringLiteral("index_name"));
        const QString column = indexes.Text(r, QStringLiteral("column_name"));
        if (indexes.Boolean(r, QStringLiteral("indisprimary"))) {
            SetStringsValue(info.PrimaryKeys, column, QStringLiteral("-1"));
            continue;
        }
        AppendIndexColumn(info.IndexColumns, index, column);
        SetStringsValue(info.IndexKinds, index,
                     indexes.Boolean(r, QStringLiteral("indisunique")) ? QStringLiteral("UNIQUE") : QStringLiteral("NON_UNIQUE"));
    }
    return info;
}

QStringList DBFieldTypes(TUniConnection *connection, const QString &schema, const QString &table)
{
    const TCatalogRows rows = TCatalogQuery::Run(connection, QString::fromLatin1(kFieldTypesSql), names(schema, table));
    QStringList list;
    for (int r = 0; r < rows.Count(); ++r)
        SetStringsValue(list, rows.Text(r, QStringLiteral("COLUMN_NAME")),
                     TypeText(rows.Text(r, QStringLiteral("DATA_TYPE")), rows.Text(r, QStringLiteral("NUMERIC_PRECISION")),
                              rows.Text(r, QStringLiteral("NUMERIC_SCALE")),
                              rows.Text(r, QStringLiteral("CHARACTER_MAXIMUM_LENGTH")), false));
    return list;
}

}
