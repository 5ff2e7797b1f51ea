#include "db/adapters/mssql/UMsSqlDBHelper.h"

#include "platform/URttiUtil.h"

QString TMsSqlDBHelper::QuoteIdentifier(const QString &name) const
{
    return WrapIdentifier(name, QLatin1Char('['), QLatin1Char(']'));
}

QString TMsSqlDBHelper::QuoteExactName(const QString &name) const
{
    return WrapAlways(name, QLatin1Char('['), QLatin1Char(']'));
}

QString TMsSqlDBHelper::BuildUpsertSQL(const QString &schema, const QString &table, const QStringList &values,
                                       const QStringList &columns, const QString &keyColumn) const
{
    const UpsertParts p = PrepareUpsert(schema, table, values, columns, keyColumn);
    const QString cols = p.quotedColumns.join(QLatin1Char(','));
    QStringList lines;
    lines << QStringLiteral("if not exists (select 1 from ") + p.qualified + QStringLiteral(" where ") + p.keyCondition
            + QLatin1Char(')')
          << QStringLiteral("\tinsert into ") + p.qualified + QStringLiteral(" (") + cols + QStringLiteral(") values (")
            + values.join(QLatin1Char(',')) + QLatin1Char(')')
          << QStringLiteral("else")
          << QStringLiteral("\tupdate ") + p.qualified + QStringLiteral(" set ") + JoinPairs(p, values, false)
            + QStringLiteral(" where ") + p.keyCondition;
    return lines.join(QStringLiteral("\r\n"));
}

QString TMsSqlDBHelper::GetParamExpression(const QString &paramName, const QString &typeName) const
{
    return QStringLiteral("convert(") + typeName + QStringLiteral(",:") + paramName + QLatin1Char(')');
}

QString TMsSqlDBHelper::GetParamExpression2(const QString &paramName, const QString &typeName) const
{
    return GetParamExpression(paramName, typeName);
}

bool TMsSqlDBHelper::NeedsStringToDateFunction() const
{
    return false;
}
QString TMsSqlDBHelper::GetCurrentTimeSQL() const
{
    return QStringLiteral("select getdate()");
}

QString TMsSqlDBHelper::LimitRows(const QString &sql, int count) const
{
    return SelectTop(sql, count);
}

QString TMsSqlDBHelper::GetBlobTypeNames() const
{
    return QStringLiteral("IMAGE, VARBINARY(MAX)");
}
QString TMsSqlDBHelper::GetClobTypeNames() const
{
    return QStringLiteral("[N]TEXT, [N]VARCHAR(MAX)");
}

QV_REGISTER_CLASS(UMsSqlDBHelper, TMsSqlDBHelper)
