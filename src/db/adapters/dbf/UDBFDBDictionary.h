#pragma once
// Metadata of DBF folders (the tables the DBF engine presents).
#include "db/UDBDictionary.h"

class TDBFDBDictionary : public TUniDBDictionary {
public:
    void GetIndexes(const QString &schema, const QString &table, TTableInfo &info) override;
    // A folder of DBF files has no schemas and no views.
    QStringList GetSchemas() override;
    QString GetDefaultSchema() override;
    QStringList GetViews(const QString &schema) override;
    QStringList GetUniqueIndexFields(const QString &schema, const QString &table) override;
};
