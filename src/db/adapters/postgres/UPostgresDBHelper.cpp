/*
 * Quotes PostgreSQL identifiers with a double quote on both sides, through WrapIdentifier for
 * QuoteIdentifier and WrapAlways for QuoteExactName.
 */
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

QV_REGISTER_CLASS(UPostgresDBHelper, TPostgresDBHelper)
