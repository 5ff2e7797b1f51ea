#pragma once
// SQL dialect of the DB2 adapter.
#include "db/UDBHelper.h"

class TDB2DBHelper : public TDBHelper {
public:
    QString QuoteIdentifier(const QString &name) const override;
    QString QuoteExactName(const QString &name) const override;
};
