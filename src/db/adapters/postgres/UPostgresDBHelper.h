#pragma once
// SQL dialect of the Postgres adapter.
#include "db/UDBHelper.h"

class TPostgresDBHelper : public TDBHelper {
public:
    QString QuoteIdentifier(const QString &name) const override;
    QString QuoteExactName(const QString &name) const override;
};
