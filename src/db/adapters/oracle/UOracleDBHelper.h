#pragma once
// SQL dialect of the Oracle adapter.
#include "db/UDBHelper.h"

class TOracleDBHelper : public TDBHelper {
public:
    QString QuoteIdentifier(const QString &name) const override;
    QString QuoteExactName(const QString &name) const override;
    QString BuildUpsertSQL(const QString &schema, const QString &table, const QStringList &values,
                           const QStringList &columns, const QString &keyColumn) const override;
    QString GetCurrentDateFunction() const override;
    bool NeedsStringToDateFunction() const override;
    QString GetStringToDateFunction(TFieldType fieldType) const override;
    QString GetCurrentTimeSQL() const override;
    QString LimitRows(const QString &sql, int count) const override;
    QString GetFormattedColumn(const QString &column, const QString &format) const override;
    QString GetTrimmedFormattedColumn(const QString &column, const QString &format) const override;
    bool CanUseBulkLoader(TUniConnection *connection) const override;
    bool CanCountRecords(TUniConnection *connection, const QString &sql) const override;
    bool DialectFlagB() const override;
    bool DialectFlagC() const override;
    bool DialectFlagD() const override;
};
