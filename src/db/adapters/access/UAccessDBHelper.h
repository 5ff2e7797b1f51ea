#pragma once
// SQL dialect of the Access adapter.
#include "db/UDBHelper.h"

class TAccessDBHelper : public TDBHelper {
public:
    QString QuoteIdentifier(const QString &name) const override;
    QString QuoteExactName(const QString &name) const override;
    bool NeedsStringToDateFunction() const override;
    QString LimitRows(const QString &sql, int count) const override;
    QString GetBlobTypeNames() const override;
    QString GetClobTypeNames() const override;
};
