#pragma once
// SQL dialect of the Postgres adapter.
#include "db/UDBHelper.h"

class TPostgresDBHelper : public TDBHelper {
public:
    QString QuoteIdentifier(const QString &name) const override;
    QString QuoteExactName(const QString &name) const override;
    bool DialectFlagA() const override;
    QString BuildUpsertSQL(const QString &schema, const QString &table, const QStringList &values,
                           const QStringList &columns, const QString &keyColumn) const override;
    bool NeedsStringToDateFunction() const override;
    QString GetStringToDateFunction(TFieldType fieldType) const override;
    QString GetCurrentTimeSQL() const override;
    QString LimitRows(const QString &sql, int count) const override;
    QString GetBlobTypeNames() const override;
    QString GetClobTypeNames() const override;
};
