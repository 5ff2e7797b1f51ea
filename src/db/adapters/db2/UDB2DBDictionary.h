#pragma once
// Metadata of DB2.
#include "db/UDBDictionary.h"

class TDB2DBDictionary : public TUniDBDictionary {
public:
    void GetConstraints(const QString &schema, const QString &table, TTableInfo &info) override;
    // Names go to the metadata quoted, so they are taken exactly.
    QString GetMetaDataName(const QString &name) override;
    QStringList GetSchemas() override;
    QString GetDefaultSchema() override;
};
