/*
 * Answers DBF metadata requests by sending index and index-field requests to the DBF catalog reads
 * on the dictionary's connection. Schema, default-schema and view requests get empty results.
 */
#include "db/adapters/dbf/UDBFDBDictionary.h"

#include "db/adapters/dbf/UDBFCatalog.h"
#include "platform/URttiUtil.h"

void TDBFDBDictionary::GetIndexes(const QString &schema, const QString &table, TTableInfo &info)
{
    DBFCatalog::Indexes(Connection(), schema, table, info);
}

QStringList TDBFDBDictionary::GetSchemas()
{
    return QStringList();
}

QString TDBFDBDictionary::GetDefaultSchema()
{
    return QString();
}

QStringList TDBFDBDictionary::GetViews(const QString &)
{
    return QStringList();
}

QStringList TDBFDBDictionary::GetUniqueIndexFields(const QString &schema, const QString &table)
{
    return DBFCatalog::UniqueIndexFields(Connection(), schema, table);
}

QV_REGISTER_CLASS(UDBFDBDictionary, TDBFDBDictionary)
