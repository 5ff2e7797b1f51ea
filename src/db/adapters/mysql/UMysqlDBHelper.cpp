#include "db/adapters/mysql/UMysqlDBHelper.h"

#include "platform/URttiUtil.h"

QString TMysqlDBHelper::QuoteIdentifier(const QString &name) const
{
    return WrapIdentifier(name, QLatin1Char('`'), QLatin1Char('`'));
}

QString TMysqlDBHelper::QuoteExactName(const QString &name) const
{
    return WrapAlways(name, QLatin1Char('`'), QLatin1Char('`'));
}

QString TMysqlDBHelper::QuoteStringLiteral(const QString &text) const
{
    QString out = text;
    out.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    out.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return out;
}

int TMysqlDBHelper::GetBatchSize() const
{
    return 50;
}

QString TMysqlDBHelper::BuildUpsertSQL(const QString &schema, const QString &table, const QStringList &values,
                                       const QStringList &columns, const QString &keyColumn) const
{
    const UpsertParts p = PrepareUpsert(schema, table, values, columns, keyColumn);
    QStringList lines;
    lines << QStringLiteral("INSERT INTO ") + p.qualified + QStringLiteral(" (")
            + p.quotedColumns.join(QLatin1Char(',')) + QLatin1Char(')')
          << QStringLiteral("VALUES (") + values.join(QLatin1Char(',')) + QLatin1Char(')')
          << QStringLiteral("ON DUPLICATE KEY UPDATE ") + JoinPairs(p, values, true);
    return lines.join(QStringLiteral("\r\n"));
}

bool TMysqlDBHelper::NeedsStringToDateFunction() const
{
    return true;
}
QString TMysqlDBHelper::GetStringToDateFunction(TFieldType) const
{
    return QStringLiteral("str_to_date");
}
QString TMysqlDBHelper::GetCurrentTimeSQL() const
{
    return QStringLiteral("select now()");
}

QString TMysqlDBHelper::LimitRows(const QString &sql, int count) const
{
    return sql + QStringLiteral(" limit ") + QString::number(count);
}

QString TMysqlDBHelper::GetClobTypeNames() const
{
    return QStringLiteral("TEXT");
}

bool TMysqlDBHelper::CanCountRecords(TUniConnection *, const QString &sql) const
{
    return sql.toLower().count(QLatin1String("select")) < 2;
}

QV_REGISTER_CLASS(UMysqlDBHelper, TMysqlDBHelper)
