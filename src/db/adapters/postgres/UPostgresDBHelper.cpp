#include "db/adapters/postgres/UPostgresDBHelper.h"

#include "platform/URttiUtil.h"

QString TPostgresDBHelper::QuoteIdentifier(const QString &name) const
{
    return WrapIdentifier(name, QLatin1Char('"'), QLatin1Char('"'));
}

QString TPostgresDBHelper::QuoteExactName(const QString &name) const
{
    return WrapAlways(name, QLatin1Char('"'), QLatin1Char('"'));
}

bool TPostgresDBHelper::DialectFlagA() const
{
    return false;
}

QString TPostgresDBHelper::BuildUpsertSQL(const QString &schema, const QString &table, const QStringList &values,
                                          const QStringList &columns, const QString &keyColumn) const
{
    const UpsertParts p = PrepareUpsert(schema, table, values, columns, keyColumn);
    QStringList lines;
    lines << QStringLiteral("WITH upsert AS (UPDATE ") + p.qualified + QStringLiteral(" SET ")
            + JoinPairs(p, values, true) + QStringLiteral(" WHERE ") + p.keyCondition + QStringLiteral(" RETURNING *)")
          << QStringLiteral("INSERT INTO ") + p.qualified + QStringLiteral(" (")
            + p.quotedColumns.join(QLatin1Char(',')) + QStringLiteral(") SELECT ") + values.join(QLatin1Char(','))
            + QStringLiteral(" WHERE NOT EXISTS (SELECT * FROM upsert)");
    return lines.join(QStringLiteral("\r\n"));
}

bool TPostgresDBHelper::NeedsStringToDateFunction() const
{
    return true;
}
QString TPostgresDBHelper::GetStringToDateFunction(TFieldType) const
{
    return QStringLiteral("to_timestamp");
}
QString TPostgresDBHelper::GetCurrentTimeSQL() const
{
    return QStringLiteral("select now()");
}

QString TPostgresDBHelper::LimitRows(const QString &sql, int count) const
{
    return sql + QStringLiteral(" limit ") + QString::number(count);
}

QString TPostgresDBHelper::GetBlobTypeNames() const
{
    return QStringLiteral("BYTEA");
}
QString TPostgresDBHelper::GetClobTypeNames() const
{
    return QStringLiteral("TEXT");
}

QV_REGISTER_CLASS(UPostgresDBHelper, TPostgresDBHelper)
