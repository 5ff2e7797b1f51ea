#pragma once
// Access catalog reads of the Access dictionary.
#include "db/UCatalogQuery.h"

namespace AccessCatalog {
// A column named "id" (any case) is taken as the key; otherwise the first
// key column the driver's special-columns list gives.
void Constraints(TUniConnection *connection, const QString &schema, const QString &table, TTableInfo &info);
}
