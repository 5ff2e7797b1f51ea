/*
 * DB2 quotes names in double quotes: QuoteIdentifier through WrapIdentifier and QuoteExactName
 * through WrapAlways.
 */
#include "db/adapters/db2/UDB2DBHelper.h"

#include "platform/URttiUtil.h"

QString TDB2DBHelper::QuoteIdentifier(const QString &name) const
{
    return WrapIdentifier(name, QLatin1Char('"'), QLatin1Char('"'));
}

QString TDB2DBHelper::QuoteExactName(const QString &name) const
{
    return WrapAlways(name, QLatin1Char('"'), QLatin1Char('"'));
}

QV_REGISTER_CLASS(UDB2DBHelper, TDB2DBHelper)
