#pragma once
// SQL dialect of the Access adapter.
#include "db/UDBHelper.h"

class TAccessDBHelper : public TDBHelper {
public:
    QString QuoteIdentifier(const QString &name) const override;
    QString QuoteExactName(const QString &name) const override;
};
