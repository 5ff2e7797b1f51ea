#include "db/adapters/dbf/UDBFDBHelper.h"

#include "platform/URttiUtil.h"

QString TDBFDBHelper::QuoteIdentifier(const QString &name) const
{
    // DBF names are plain and stay as they are; anything else would break the
    // statement, so it gets the engine's (SQLite's) double quotes.
    if (IsPlainIdentifier(name) || IsWrappedIdentifier(name, QLatin1Char('"'), QLatin1Char('"'))
        || IsWrappedIdentifier(name, QLatin1Char('['), QLatin1Char(']'), false))
        return name;
    return WrapIdentifier(name, QLatin1Char('"'), QLatin1Char('"'));
}

QString TDBFDBHelper::QuoteExactName(const QString &name) const
{
    return IsPlainIdentifier(name) ? name : WrapAlways(name, QLatin1Char('"'), QLatin1Char('"'));
}

bool TDBFDBHelper::NeedsStringToDateFunction() const
{
    return false;
}
QString TDBFDBHelper::GetBlobTypeNames() const
{
    return QStringLiteral("General");
}
QString TDBFDBHelper::GetClobTypeNames() const
{
    return QStringLiteral("Memo");
}

QV_REGISTER_CLASS(UDBFDBHelper, TDBFDBHelper)
