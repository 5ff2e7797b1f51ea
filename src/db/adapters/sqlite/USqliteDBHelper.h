#pragma once
// SQL dialect of the Sqlite adapter.
#include "db/UDBHelper.h"

class TSqliteDBHelper : public TDBHelper {
public:
    QString QuoteIdentifier(const QString &name) const override;
    QString QuoteExactName(const QString &name) const override;
};
