/*
 * The Access dictionary takes key columns from AccessCatalog on its connection. Since Access has
 * no schemas, the schema list and the default schema are empty.
 */
#include "db/adapters/access/UAccessDBDictionary.h"

#include "db/adapters/access/UAccessCatalog.h"
#include "platform/URttiUtil.h"

void TAccessDBDictionary::GetConstraints(const QString &schema, const QString &table, TTableInfo &info)
{
    AccessCatalog::Constraints(Connection(), schema, table, info);
}

QStringList TAccessDBDictionary::GetSchemas()
{
    return QStringList();
}

QString TAccessDBDictionary::GetDefaultSchema()
{
    return QString();
}

// Registers the class with the class registry.
QV_REGISTER_CLASS(UAccessDBDictionary, TAccessDBDictionary)
