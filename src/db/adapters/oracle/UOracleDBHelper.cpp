#include "db/adapters/oracle/UOracleDBHelper.h"

#include "db/adapters/oracle/UOraUtil.h"
#include "platform/URttiUtil.h"
#include "platform/dac/UniConnection.h"

#include <QRegularExpression>

QString TOracleDBHelper::QuoteIdentifier(const QString &name) const
{
    return WrapIdentifier(name, QLatin1Char('"'), QLatin1Char('"'));
}

QString TOracleDBHelper::QuoteExactName(const QString &name) const
{
    return WrapAlways(name, QLatin1Char('"'), QLatin1Char('"'));
}

QString TOracleDBHelper::BuildUpsertSQL(const QString &schema, const QString &table, const QStringList &values,
                                        const QStringList &columns, const QString &keyColumn) const
{
    const UpsertParts p = PrepareUpsert(schema, table, values, columns, keyColumn);
    QStringList lines;
    lines << QStringLiteral("MERGE INTO ") + p.qualified + QStringLiteral(" USING dual ON (") + p.keyCondition
            + QLatin1Char(')')
          << QStringLiteral("WHEN MATCHED THEN UPDATE SET ") + JoinPairs(p, values, true)
          << QStringLiteral("WHEN NOT MATCHED THEN INSERT (") + p.quotedColumns.join(QLatin1Char(','))
            + QLatin1Char(')')
          << QStringLiteral("VALUES (") + values.join(QLatin1Char(',')) + QLatin1Char(')');
    return lines.join(QStringLiteral("\r\n"));
}

QString TOracleDBHelper::GetCurrentDateFunction() const
{
    return QStringLiteral("sysdate");
}
bool TOracleDBHelper::NeedsStringToDateFunction() const
{
    return true;
}

QString TOracleDBHelper::GetStringToDateFunction(TFieldType fieldType) const
{
    switch (fieldType) {
    case ftDate:
    case ftTime:
    case ftDateTime: return QStringLiteral("to_date");
    case ftTimeStamp: return QStringLiteral("to_timestamp");
    case ftTimeStampOffset: return QStringLiteral("to_timestamp_tz");
    default: return QString();
    }
}

QString TOracleDBHelper::GetCurrentTimeSQL() const
{
    return QStringLiteral("select sysdate from dual");
}

QString TOracleDBHelper::LimitRows(const QString &sql, int count) const
{
    // A statement that already filters gets the row limit as one more condition.
    static const QRegularExpression where(QStringLiteral("\\bwhere\\b"), QRegularExpression::CaseInsensitiveOption);
    const QString joiner = where.match(sql).hasMatch() ? QStringLiteral(" and") : QStringLiteral(" where");
    return sql + joiner + QStringLiteral(" ROWNUM <= ") + QString::number(count);
}

QString TOracleDBHelper::GetFormattedColumn(const QString &column, const QString &format) const
{
    const QString q = QuoteIdentifier(column);
    if (!format.isEmpty() && format.toLower() != QLatin1String("default"))
        return QStringLiteral("to_char(") + q + QStringLiteral(",'") + QuoteStringLiteral(format)
            + QStringLiteral("') ") + q;
    return q;
}

QString TOracleDBHelper::GetTrimmedFormattedColumn(const QString &column, const QString &format) const
{
    const QString q = QuoteIdentifier(column);
    if (!format.isEmpty())
        return QStringLiteral("ltrim(to_char(") + q + QStringLiteral(",'") + QuoteStringLiteral(format)
            + QStringLiteral("')) ") + q;
    return q;
}

bool TOracleDBHelper::CanUseBulkLoader(TUniConnection *connection) const
{
    return connection && IsSqlLoaderInstalled()
        && connection->SpecificOptions().Values(QStringLiteral("Direct")).toLower() == QLatin1String("false");
}

bool TOracleDBHelper::CanCountRecords(TUniConnection *, const QString &sql) const
{
    const QString lower = sql.toLower();
    return !lower.contains(QLatin1String(" pivot ")) && !lower.contains(QLatin1String(" unpivot "));
}

bool TOracleDBHelper::DialectFlagB() const
{
    return true;
}
bool TOracleDBHelper::DialectFlagC() const
{
    return true;
}
bool TOracleDBHelper::DialectFlagD() const
{
    return true;
}

QV_REGISTER_CLASS(UOracleDBHelper, TOracleDBHelper)
