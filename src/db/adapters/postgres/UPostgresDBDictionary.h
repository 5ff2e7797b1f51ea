#pragma once
// Metadata of PostgreSQL.
#include "db/UDBDictionary.h"

class TPostgresDBDictionary : public TUniDBDictionary {
public:
    // Mixed-case names are quoted for the metadata restrictions.
    QString GetMetaDataName(const QString &name) override;
    QStringList GetSchemas() override;
    QString GetDefaultSchema() override;
    QStringList GetDBFieldTypes(const QString &schema, const QString &table) override;
    std::unique_ptr<TTableInfo> GetTableInfo(const QString &schema, const QString &table) override;

    QStringList GetDatabaseNames();
};
