#pragma once
// SQL dialect of the ODBC adapter.
#include "db/UDBHelper.h"

class TODBCDBHelper : public TDBHelper {
public:
    QString QuoteIdentifier(const QString &name) const override;
    bool NeedsStringToDateFunction() const override;
};
