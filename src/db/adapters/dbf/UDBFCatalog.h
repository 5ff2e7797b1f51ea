#pragma once
// DBF catalog reads of the DBF dictionary (what the DBF engine presents).
#include "db/UCatalogQuery.h"

namespace DBFCatalog {
// Every indexed column is a non-unique index of its own name.
void Indexes(TUniConnection *connection, const QString &schema, const QString &table, TTableInfo &info);
// The columns of those indexes.
QStringList UniqueIndexFields(TUniConnection *connection, const QString &schema, const QString &table);
}
