/*
 * Quotes Oracle identifiers with a double quote on both sides, through WrapIdentifier for
 * QuoteIdentifier and WrapAlways for QuoteExactName.
 */
#include "db/adapters/oracle/UOracleDBHelper.h"

#include "platform/URttiUtil.h"

QString TOracleDBHelper::QuoteIdentifier(const QString &name) const
{
    return WrapIdentifier(name, QLatin1Char('"'), QLatin1Char('"'));
}

QString TOracleDBHelper::QuoteExactName(const QString &name) const
{
    return WrapAlways(name, QLatin1Char('"'), QLatin1Char('"'));
}

QV_REGISTER_CLASS(UOracleDBHelper, TOracleDBHelper)
