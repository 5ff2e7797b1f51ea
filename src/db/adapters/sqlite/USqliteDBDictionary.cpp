/*
 * Answers the generic dictionary's metadata queries for SQLite by passing this dictionary's
 * connection to the SqliteCatalog functions. Schemas are reported as none, and the base class's
 * table list is stripped of sqlite_sequence.
 */
#include "db/adapters/sqlite/USqliteDBDictionary.h"

#include "db/adapters/sqlite/USqliteCatalog.h"
#include "platform/URttiUtil.h"

void TSqliteDBDictionary::GetConstraints(const QString &schema, const QString &table, TTableInfo &info)
{
    SqliteCatalog::Constraints(Connection(), schema, table, info);
}

QStringList TSqliteDBDictionary::GetSchemas()
{
    return QStringList();
}

QString TSqliteDBDictionary::GetDefaultSchema()
{
    return QString();
}

QStringList TSqliteDBDictionary::GetTables(const QString &schema)
{
    return SqliteCatalog::WithoutSequenceTable(TUniDBDictionary::GetTables(schema));
}

QStringList TSqliteDBDictionary::GetUniqueIndexFields(const QString &schema, const QString &table)
{
    return SqliteCatalog::UniqueIndexFields(Connection(), schema, table);
}

QV_REGISTER_CLASS(USqliteDBDictionary, TSqliteDBDictionary)
