/*
 * Serves SQL Server metadata by passing the dictionary's connection to the SQL Server catalog
 * reads. The path for table info depends on the server year.
 */
#include "db/adapters/mssql/UMsSqlDBDictionary.h"

#include "db/adapters/mssql/UMsSqlCatalog.h"
#include "platform/URttiUtil.h"

QStringList TMsSqlDBDictionary::GetSchemas()
{
    return MsSqlCatalog::Schemas(Connection());
}

QString TMsSqlDBDictionary::GetDefaultSchema()
{
    return QStringLiteral("dbo");
}

QStringList TMsSqlDBDictionary::GetDBFieldTypes(const QString &schema, const QString &table)
{
    return MsSqlCatalog::DBFieldTypes(Connection(), schema, table);
}

std::unique_ptr<TTableInfo> TMsSqlDBDictionary::GetTableInfo(const QString &schema, const QString &table)
{
    CatalogLog(QStringLiteral("TMsSqlDBDictionary.GetTableInfo: ") + schema + QLatin1Char('.') + table);
    // GetServerYear runs "select @@version" on every call, so each table-info request costs one
    // extra query. Only a year of exactly 2000 takes the base path.
    if (GetServerYear() == 2000)
        return TUniDBDictionary::GetTableInfo(schema, table);
    return std::make_unique<TTableInfo>(MsSqlCatalog::TableInfo(Connection(), schema, table));
}

int TMsSqlDBDictionary::GetServerYear()
{
    return MsSqlCatalog::ServerYear(Connection());
}

QStringList TMsSqlDBDictionary::GetDatabaseNames()
{
    return MsSqlCatalog::DatabaseNames(Connection());
}

QV_REGISTER_CLASS(UMsSqlDBDictionary, TMsSqlDBDictionary)
