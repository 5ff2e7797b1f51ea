#pragma once
// SQL dialect of the Sqlite adapter.
#include "db/UDBHelper.h"

class TSqliteDBHelper : public TDBHelper {
public:
    QString QuoteIdentifier(const QString &name) const override;
    QString QuoteExactName(const QString &name) const override;
    QString BuildUpsertSQL(const QString &schema, const QString &table, const QStringList &values,
                           const QStringList &columns, const QString &keyColumn) const override;
    bool NeedsStringToDateFunction() const override;
    QString LimitRows(const QString &sql, int count) const override;
};
