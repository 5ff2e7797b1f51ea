#pragma once
// Oracle catalog reads of the Oracle dictionary. Schema and table names are
// dequoted (TrimQuotedName) before they are bound; an empty schema leaves
// the owner condition out.
#include "db/UCatalogQuery.h"

namespace OracleCatalog {
QStringList Schemas(TUniConnection *connection);
// The session's current schema; empty when it cannot be read.
QString DefaultSchema(TUniConnection *connection);
TTableInfo TableInfo(TUniConnection *connection, const QString &schema, const QString &table);
QStringList DBFieldTypes(TUniConnection *connection, const QString &schema, const QString &table);
QString TypeText(const QString &dataType, const QString &precision, const QString &scale, const QString &charLength);
}
