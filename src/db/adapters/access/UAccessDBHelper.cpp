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

bool TAccessDBHelper::NeedsStringToDateFunction() const
{
    return false;
}

QString TAccessDBHelper::LimitRows(const QString &sql, int count) const
{
    return SelectTop(sql, count);
}

QString TAccessDBHelper::GetBlobTypeNames() const
{
    return QStringLiteral("OLE Object");
}
QString TAccessDBHelper::GetClobTypeNames() const
{
    return QStringLiteral("Memo");
}

QV_REGISTER_CLASS(UAccessDBHelper, TAccessDBHelper)
