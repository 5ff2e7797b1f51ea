/*
 * Quotes SQL Server names in square brackets: exact names are always wrapped, and identifiers go
 * through WrapIdentifier.
 */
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

QV_REGISTER_CLASS(UMsSqlDBHelper, TMsSqlDBHelper)
