#pragma once
// SQL dialect of the MsSql adapter.
#include "db/UDBHelper.h"

class TMsSqlDBHelper : public TDBHelper {
public:
    QString QuoteIdentifier(const QString &name) const override;
    QString QuoteExactName(const QString &name) const override;
};
