#include "db/adapters/sqlite/USqliteDBHelper.h"

#include "platform/URttiUtil.h"

QString TSqliteDBHelper::QuoteIdentifier(const QString &name) const
{
    return QuoteSqliteIdentifier(name);
}

QString TSqliteDBHelper::QuoteExactName(const QString &name) const
{
    return QuoteSqliteExactName(name);
}

QString TSqliteDBHelper::BuildUpsertSQL(const QString &schema, const QString &table, const QStringList &values,
                                        const QStringList &columns, const QString &keyColumn) const
{
    const UpsertParts p = PrepareUpsert(schema, table, values, columns, keyColumn);
    QStringList lines;
    lines << QStringLiteral("INSERT OR REPLACE INTO ") + p.qualified + QStringLiteral(" (")
            + p.quotedColumns.join(QLatin1Char(',')) + QLatin1Char(')')
          << QStringLiteral("VALUES (") + values.join(QLatin1Char(',')) + QLatin1Char(')');
    return lines.join(QStringLiteral("\r\n"));
}

bool TSqliteDBHelper::NeedsStringToDateFunction() const
{
    return false;
}

QString TSqliteDBHelper::LimitRows(const QString &sql, int count) const
{
    return sql + QStringLiteral(" limit ") + QString::number(count);
}

QV_REGISTER_CLASS(USqliteDBHelper, TSqliteDBHelper)
