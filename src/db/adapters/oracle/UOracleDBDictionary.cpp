/*
 * Answers the Oracle dictionary calls by passing the current Connection() to the OracleCatalog
 * functions. GetTableInfo writes the schema-qualified name to CatalogLog first and hands the
 * filled TTableInfo back in a new unique_ptr owned by the caller.
 */
#include "db/adapters/oracle/UOracleDBDictionary.h"

#include "db/adapters/oracle/UOracleCatalog.h"
#include "platform/URttiUtil.h"

QStringList TOracleDBDictionary::GetSchemas()
{
    return OracleCatalog::Schemas(Connection());
}

QString TOracleDBDictionary::GetDefaultSchema()
{
    return OracleCatalog::DefaultSchema(Connection());
}

QStringList TOracleDBDictionary::GetDBFieldTypes(const QString &schema, const QString &table)
{
    return OracleCatalog::DBFieldTypes(Connection(), schema, table);
}

std::unique_ptr<TTableInfo> TOracleDBDictionary::GetTableInfo(const QString &schema, const QString &table)
{
    CatalogLog(QStringLiteral("TOracleDBDictionary.GetTableInfo: ") + schema + QLatin1Char('.') + table);
    return std::make_unique<TTableInfo>(OracleCatalog::TableInfo(Connection(), schema, table));
}

QV_REGISTER_CLASS(UOracleDBDictionary, TOracleDBDictionary)
