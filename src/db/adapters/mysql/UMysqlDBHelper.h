#pragma once
// SQL dialect of the Mysql adapter.
#include "db/UDBHelper.h"

class TMysqlDBHelper : public TDBHelper {
public:
    QString QuoteIdentifier(const QString &name) const override;
    QString QuoteExactName(const QString &name) const override;
};
