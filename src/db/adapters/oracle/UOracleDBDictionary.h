/*
 * Declares the Oracle dictionary, which overrides TUniDBDictionary's schema, default-schema,
 * field-type and table-info reads with Oracle catalog queries.
 */
#pragma once
// Metadata of Oracle.
#include "db/UDBDictionary.h"

class TOracleDBDictionary : public TUniDBDictionary {
public:
    // The users, and PUBLIC.
    QStringList GetSchemas() override;
    QString GetDefaultSchema() override;
    QStringList GetDBFieldTypes(const QString &schema, const QString &table) override;
    std::unique_ptr<TTableInfo> GetTableInfo(const QString &schema, const QString &table) override;
};
