#pragma once
// Metadata of ODBC data sources.
#include "db/UDBDictionary.h"

class TODBCDBDictionary : public TUniDBDictionary {
public:
    // Schemas are not offered for a data source.
    QStringList GetSchemas() override;
    QString GetDefaultSchema() override;
};
