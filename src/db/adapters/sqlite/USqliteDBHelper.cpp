#include "db/adapters/sqlite/USqliteDBHelper.h"

#include "platform/URttiUtil.h"

QString TSqliteDBHelper::QuoteIdentifier(const QString &name) const
{
    return QuoteSqliteIdentifier(name);
}

QString TSqliteDBHelper::QuoteExactName(const QString &name) const
{
    // Brackets have no escape for ']' in SQLite: such names take grave
    // accents. Not double quotes: SQLite reads a double-quoted name that
    // matches no column as a string literal, and would answer silently.
    if (name.contains(QLatin1Char(']')))
        return WrapAlways(name, QLatin1Char('`'), QLatin1Char('`'));
    return QLatin1Char('[') + name + QLatin1Char(']');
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
