/*
 * Answers MySQL and MariaDB metadata requests by passing the dictionary's connection, with the
 * schema and table asked for, to the MysqlCatalog functions. The two per-table reads write a line
 * to the catalog log first. Tables are listed through the base class's GetTableNames, asking for
 * the type "BASE TABLE".
 */
#include "db/adapters/mysql/UMysqlDBDictionary.h"

#include "db/adapters/mysql/UMysqlCatalog.h"
#include "platform/URttiUtil.h"
#include "platform/dac/UniConnection.h"

QStringList TMysqlDBDictionary::GetSchemas()
{
    return MysqlCatalog::Schemas(Connection());
}

QString TMysqlDBDictionary::GetDefaultSchema()
{
    // Without a connection the default schema is an empty string.
    return Connection() ? Connection()->Database() : QString();
}

QStringList TMysqlDBDictionary::GetTables(const QString &schema)
{
    return GetTableNames(schema, QStringLiteral("BASE TABLE"));
}

QStringList TMysqlDBDictionary::GetDBFieldTypes(const QString &schema, const QString &table)
{
    CatalogLog(QStringLiteral("TMysqlDBDictionary.GetDBFieldTypes: ") + schema + QLatin1Char('.') + table);
    return MysqlCatalog::DBFieldTypes(Connection(), schema, table);
}

std::unique_ptr<TTableInfo> TMysqlDBDictionary::GetTableInfo(const QString &schema, const QString &table)
{
    CatalogLog(QStringLiteral("TMysqlDBDictionary.GetTableInfo: ") + schema + QLatin1Char('.') + table);
    return std::make_unique<TTableInfo>(MysqlCatalog::TableInfo(Connection(), schema, table));
}

QV_REGISTER_CLASS(UMysqlDBDictionary, TMysqlDBDictionary)
