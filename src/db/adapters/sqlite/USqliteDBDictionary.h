#pragma once
// Metadata of SQLite.
#include "db/UDBDictionary.h"

class TSqliteDBDictionary : public TUniDBDictionary {
public:
    void GetConstraints(const QString &schema, const QString &table, TTableInfo &info) override;
    // SQLite has no schemas.
    QStringList GetSchemas() override;
    QString GetDefaultSchema() override;
    // Without SQLite's own sqlite_sequence.
    QStringList GetTables(const QString &schema) override;
    QStringList GetUniqueIndexFields(const QString &schema, const QString &table) override;
};
