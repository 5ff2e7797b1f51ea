#pragma once
// PostgreSQL catalog reads of the PostgreSQL dictionary.
#include "db/UCatalogQuery.h"

namespace PostgresCatalog {
QStringList Schemas(TUniConnection *connection);
// current_schema(), "public" when it cannot be read.
QString DefaultSchema(TUniConnection *connection);
// The server's databases, templates left out.
QStringList DatabaseNames(TUniConnection *connection);
TTableInfo TableInfo(TUniConnection *connection, const QString &schema, const QString &table);
QStringList DBFieldTypes(TUniConnection *connection, const QString &schema, const QString &table);
QString TypeText(const QString &dataType, const QString &precision, const QString &scale, const QString &length,
                 bool forTableInfo);
}
