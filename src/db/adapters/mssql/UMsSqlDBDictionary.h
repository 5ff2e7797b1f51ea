#pragma once
// Metadata of SQL Server.
#include "db/UDBDictionary.h"

class TMsSqlDBDictionary : public TUniDBDictionary {
public:
    QStringList GetSchemas() override;
    // "dbo".
    QString GetDefaultSchema() override;
    QStringList GetDBFieldTypes(const QString &schema, const QString &table) override;
    // SQL Server 2000 is read through the generic metadata.
    std::unique_ptr<TTableInfo> GetTableInfo(const QString &schema, const QString &table) override;

    // The product year of the server, 0 when it cannot be read as one.
    int GetServerYear();
    QStringList GetDatabaseNames();
};
