#pragma once
// SQL dialect of the DBF adapter.
#include "db/UDBHelper.h"

class TDBFDBHelper : public TDBHelper {
public:
    QString QuoteIdentifier(const QString &name) const override;
    QString QuoteExactName(const QString &name) const override;
};
