#pragma once
// Metadata of MySQL and MariaDB.
#include "db/UDBDictionary.h"

class TMysqlDBDictionary : public TUniDBDictionary {
public:
    // The databases of the server.
    QStringList GetSchemas() override;
    // The connection's database.
    QString GetDefaultSchema() override;
    QStringList GetTables(const QString &schema) override;
    QStringList GetDBFieldTypes(const QString &schema, const QString &table) override;
    std::unique_ptr<TTableInfo> GetTableInfo(const QString &schema, const QString &table) override;
};
