#pragma once
// SQLite catalog reads of the SQLite dictionary.
#include "db/UCatalogQuery.h"

namespace SqliteCatalog {
// Key columns get their position in the key ("1", "2", ...); the key column
// of an AUTOINCREMENT table gets AutoIncrements "-1".
void Constraints(TUniConnection *connection, const QString &schema, const QString &table, TTableInfo &info);
// The key columns.
QStringList UniqueIndexFields(TUniConnection *connection, const QString &schema, const QString &table);
// The table list without SQLite's own sqlite_sequence.
QStringList WithoutSequenceTable(QStringList tables);
}
