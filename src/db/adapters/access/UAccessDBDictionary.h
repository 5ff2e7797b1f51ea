#pragma once
// Metadata of Access.
#include "db/UDBDictionary.h"

class TAccessDBDictionary : public TUniDBDictionary {
public:
    void GetConstraints(const QString &schema, const QString &table, TTableInfo &info) override;
    // Access has no schemas.
    QStringList GetSchemas() override;
    QString GetDefaultSchema() override;
};
