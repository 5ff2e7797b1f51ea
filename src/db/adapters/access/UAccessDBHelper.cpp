/*
 * Access quotes names in square brackets: QuoteIdentifier through WrapIdentifier and
 * QuoteExactName through WrapAlways.
 */
#include "db/adapters/access/UAccessDBHelper.h"

#include "platform/URttiUtil.h"

QString TAccessDBHelper::QuoteIdentifier(const QString &name) const
{
    return WrapIdentifier(name, QLatin1Char('['), QLatin1Char(']'));
}

QString TAccessDBHelper::QuoteExactName(const QString &name) const
{
    return WrapAlways(name, QLatin1Char('['), QLatin1Char(']'));
}

QV_REGISTER_CLASS(UAccessDBHelper, TAccessDBHelper)
