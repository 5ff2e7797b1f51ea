#include "db/adapters/db2/UDB2DBHelper.h"

#include "db/adapters/db2/UDB2RecordCounter.h"
#include "platform/URttiUtil.h"

QString TDB2DBHelper::QuoteIdentifier(const QString &name) const
{
    return WrapIdentifier(name, QLatin1Char('"'), QLatin1Char('"'));
}

QString TDB2DBHelper::QuoteExactName(const QString &name) const
{
    return WrapAlways(name, QLatin1Char('"'), QLatin1Char('"'));
}

QString TDB2DBHelper::BuildUpsertSQL(const QString &schema, const QString &table, const QStringList &values,
                                     const QStringList &columns, const QString &keyColumn) const
{
    const UpsertParts p = PrepareUpsert(schema, table, values, columns, keyColumn);
    const QString key = p.quotedColumns.at(p.keyIndex);
    QStringList sets, merged;
    for (const QString &c : p.quotedColumns) {
        sets << QStringLiteral("tab.") + c + QStringLiteral("=merge.") + c;
        merged << QStringLiteral("merge.") + c;
    }
    const QString cols = p.quotedColumns.join(QLatin1Char(','));
    QStringList lines;
    lines << QStringLiteral("MERGE INTO ") + p.qualified + QStringLiteral(" AS tab") << QStringLiteral("USING (VALUES")
          << QStringLiteral("\t(") + values.join(QLatin1Char(',')) + QLatin1Char(')')
          << QStringLiteral(") AS merge (") + cols + QLatin1Char(')')
          << QStringLiteral("ON tab.") + key + QStringLiteral(" = merge.") + key << QStringLiteral("WHEN MATCHED THEN")
          << QStringLiteral("\tUPDATE SET ") + sets.join(QLatin1Char(',')) << QStringLiteral("WHEN NOT MATCHED THEN")
          << QStringLiteral("\tINSERT (") + cols + QLatin1Char(')')
          << QStringLiteral("\tVALUES (") + merged.join(QLatin1Char(',')) + QLatin1Char(')');
    return lines.join(QStringLiteral("\r\n"));
}

bool TDB2DBHelper::NeedsStringToDateFunction() const
{
    return true;
}
QString TDB2DBHelper::GetStringToDateFunction(TFieldType) const
{
    return QStringLiteral("TIMESTAMP_FORMAT");
}
QString TDB2DBHelper::GetCurrentTimeSQL() const
{
    return QStringLiteral("select current time from (values 1) as test");
}

QString TDB2DBHelper::LimitRows(const QString &sql, int count) const
{
    return sql + QStringLiteral(" fetch first ") + QString::number(count) + QStringLiteral(" rows only");
}

bool TDB2DBHelper::CanCountRecords(TUniConnection *connection, const QString &) const
{
    // DB2 version 6 servers cannot count a query's rows; an unreadable
    // version counts as a newer server.
    if (!connection)
        return true;
    TDB2RecordCounter counter;
    counter.SetConnection(connection);
    return !counter.IsVersion6();
}

QV_REGISTER_CLASS(UDB2DBHelper, TDB2DBHelper)
