#pragma once
// SQL Server catalog reads of the SQL Server dictionary.
#include "db/UCatalogQuery.h"

namespace MsSqlCatalog {
QStringList Schemas(TUniConnection *connection);
QStringList DatabaseNames(TUniConnection *connection);
// The product year from "select @@version"; 0 when it is not a number.
int ServerYear(TUniConnection *connection);
int ServerYearOf(const QString &versionText);
// Columns, indexes with the key, and identity columns.
TTableInfo TableInfo(TUniConnection *connection, const QString &schema, const QString &table);
QStringList DBFieldTypes(TUniConnection *connection, const QString &schema, const QString &table);
// type text from DATA_TYPE, precision, scale and length.
QString TypeText(const QString &dataType, const QString &precision, const QString &scale, const QString &length,
                 bool forTableInfo);
}
