/*
 * Wraps MySQL names in grave accents. The two quote methods differ only in which base-class
 * wrapping helper they call.
 */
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

QV_REGISTER_CLASS(UMysqlDBHelper, TMysqlDBHelper)
