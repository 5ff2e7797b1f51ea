/*
 * Reports no schemas and no default schema for ODBC data sources; both results are always empty.
 */
#include "db/adapters/odbc/UODBCDBDictionary.h"

#include "platform/URttiUtil.h"

QStringList TODBCDBDictionary::GetSchemas()
{
    return QStringList();
}

QString TODBCDBDictionary::GetDefaultSchema()
{
    return QString();
}

QV_REGISTER_CLASS(UODBCDBDictionary, TODBCDBDictionary)
