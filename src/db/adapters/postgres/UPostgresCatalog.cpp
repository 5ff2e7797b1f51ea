/*
 * Reads PostgreSQL's information_schema and pg_catalog through TCatalogQuery and hands the rows to
 * shared helpers: CatalogTableInfo builds the TTableInfo and InformationSchemaFieldTypes the
 * name-to-type list. Both take TypeText as their type formatter, bound by std::bind with its last
 * argument fixed to true for table info and false for field types. Every table query binds :schema
 * and :table.
 */
#include "db/adapters/postgres/UPostgresCatalog.h"

#include "platform/Exceptions.h"

#include <functional>

using namespace std::placeholders;

namespace {
const char *const kColumnsSql =
    "SELECT COLUMN_NAME, DATA_TYPE, COLUMN_DEFAULT, IS_NULLABLE, CHARACTER_MAXIMUM_LENGTH, NUMERIC_PRECISION, "
    "NUMERIC_SCALE FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA=:schema and TABLE_NAME =:table "
    "ORDER BY ORDINAL_POSITION";
// relkind 'r' and 'p' limit it to ordinary and partitioned tables; a.attnum = ANY(ix.indkey) joins
// each indexed column, and array_position orders those columns by their place in the index rather
// than in the table.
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
}

namespace PostgresCatalog {

QStringList Schemas(TUniConnection *connection)
{
    return TCatalogQuery::Run(connection, QStringLiteral("select SCHEMA_NAME from INFORMATION_SCHEMA.SCHEMATA"))
        .Texts(QStringLiteral("SCHEMA_NAME"));
}

QString DefaultSchema(TUniConnection *connection)
{
    // Starting at "public" means a failed query or an empty result still returns it.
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
    return TCatalogQuery::Run(connection, QStringLiteral("SELECT datname FROM pg_database WHERE datistemplate = false"))
        .Texts(QStringLiteral("datname"));
}

QString TypeText(const QString &dataType, const QString &precision, const QString &scale, const QString &length,
                 bool forTableInfo)
{
    const QString t = dataType.toLower();
    // With forTableInfo a contains test also accepts type names that merely include decimal or
    // numeric; the field-type list takes only the exact two. Precision "10" and scale "2" give
    // TypeWithPrecision("numeric", "10", "2").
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
    // Only these four exact names take a length, and only when one is given: "character varying"
    // with length "255" goes to TypeWithLength, while "text" or an unlimited varchar comes back
    // bare.
    if (lengthTypes.contains(t) && !length.isEmpty())
        return TypeWithLength(t, length);
    return t;
}

TTableInfo TableInfo(TUniConnection *connection, const QString &schema, const QString &table)
{
    return CatalogTableInfo(connection, schema, table, QString::fromLatin1(kColumnsSql),
                            QString::fromLatin1(kIndexesSql),
                            {QStringLiteral("index_name"), QStringLiteral("column_name"),
                             QStringLiteral("indisprimary"), QStringLiteral("indisunique")},
                            std::bind(TypeText, _1, _2, _3, _4, true));
}

QStringList DBFieldTypes(TUniConnection *connection, const QString &schema, const QString &table)
{
    return InformationSchemaFieldTypes(
        TCatalogQuery::Run(connection, QString::fromLatin1(kFieldTypesSql), SchemaTableParams(schema, table)),
        std::bind(TypeText, _1, _2, _3, _4, false));
}

}
