/*
 * The DB2 dictionary forwards constraint and schema reads to DB2Catalog on its connection, and
 * quotes names passed to metadata calls.
 */
#include "db/adapters/db2/UDB2DBDictionary.h"

#include "db/UDBHelper.h"
#include "db/adapters/db2/UDB2Catalog.h"
#include "platform/URttiUtil.h"

void TDB2DBDictionary::GetConstraints(const QString &schema, const QString &table, TTableInfo &info)
{
    DB2Catalog::Constraints(Connection(), schema, table, info);
}

QString TDB2DBDictionary::GetMetaDataName(const QString &name)
{
    // Without a helper the name goes to the metadata unquoted.
    return DBHelper() ? DBHelper()->QuoteIdentifier(name) : name;
}

QStringList TDB2DBDictionary::GetSchemas()
{
    return DB2Catalog::Schemas(Connection());
}

QString TDB2DBDictionary::GetDefaultSchema()
{
    return DB2Catalog::DefaultSchema(Connection());
}

QV_REGISTER_CLASS(UDB2DBDictionary, TDB2DBDictionary)
