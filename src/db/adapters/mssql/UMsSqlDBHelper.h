#pragma once
// SQL dialect of the MsSql adapter.
#include "db/UDBHelper.h"

class TMsSqlDBHelper : public TDBHelper {
public:
    QString QuoteIdentifier(const QString &name) const override;
    QString QuoteExactName(const QString &name) const override;
    QString BuildUpsertSQL(const QString &schema, const QString &table, const QStringList &values,
                           const QStringList &columns, const QString &keyColumn) const override;
    QString GetParamExpression(const QString &paramName, const QString &typeName) const override;
    QString GetParamExpression2(const QString &paramName, const QString &typeName) const override;
    bool NeedsStringToDateFunction() const override;
    QString GetCurrentTimeSQL() const override;
    QString LimitRows(const QString &sql, int count) const override;
    QString GetBlobTypeNames() const override;
    QString GetClobTypeNames() const override;
};
