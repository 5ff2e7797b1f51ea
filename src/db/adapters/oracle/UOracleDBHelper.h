#pragma once
// SQL dialect of the Oracle adapter.
#include "db/UDBHelper.h"

class TOracleDBHelper : public TDBHelper {
public:
    QString QuoteIdentifier(const QString &name) const override;
    QString QuoteExactName(const QString &name) const override;
};
