#pragma once
// MySQL / MariaDB catalog reads of the MySQL dictionary.
#include "db/UCatalogQuery.h"

namespace MysqlCatalog {
// The server's databases (schemas).
QStringList Schemas(TUniConnection *connection);
TTableInfo TableInfo(TUniConnection *connection, const QString &schema, const QString &table);
QStringList DBFieldTypes(TUniConnection *connection, const QString &schema, const QString &table);
// columnType is COLUMN_TYPE, used for enum and set whose values are the type.
QString TypeText(const QString &dataType, const QString &precision, const QString &scale, const QString &length,
                 const QString &columnType);
}
