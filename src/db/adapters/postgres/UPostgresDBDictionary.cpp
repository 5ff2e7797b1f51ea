/*
 * Answers the PostgreSQL dictionary calls by passing Connection() to the PostgresCatalog
 * functions; GetTableInfo logs the schema-qualified name first and returns its result in a new
 * unique_ptr.
 */
#include "db/adapters/postgres/UPostgresDBDictionary.h"

#include "db/UDBHelper.h"
#include "db/adapters/postgres/UPostgresCatalog.h"
#include "platform/URttiUtil.h"

QString TPostgresDBDictionary::GetMetaDataName(const QString &name)
{
    // A name equal to its lowercase form, like "orders", passes unchanged, as does any name when
    // no DBHelper exists; "Orders" goes through QuoteIdentifier.
    if (name == name.toLower() || !DBHelper())
        return name;
    return DBHelper()->QuoteIdentifier(name);
}

QStringList TPostgresDBDictionary::GetSchemas()
{
    return PostgresCatalog::Schemas(Connection());
}

QString TPostgresDBDictionary::GetDefaultSchema()
{
    return PostgresCatalog::DefaultSchema(Connection());
}

QStringList TPostgresDBDictionary::GetDBFieldTypes(const QString &schema, const QString &table)
{
    return PostgresCatalog::DBFieldTypes(Connection(), schema, table);
}

std::unique_ptr<TTableInfo> TPostgresDBDictionary::GetTableInfo(const QString &schema, const QString &table)
{
    CatalogLog(QStringLiteral("TPostgresDBDictionary.GetTableInfo: ") + schema + QLatin1Char('.') + table);
    return std::make_unique<TTableInfo>(PostgresCatalog::TableInfo(Connection(), schema, table));
}

QStringList TPostgresDBDictionary::GetDatabaseNames()
{
    return PostgresCatalog::DatabaseNames(Connection());
}

QV_REGISTER_CLASS(UPostgresDBDictionary, TPostgresDBDictionary)
