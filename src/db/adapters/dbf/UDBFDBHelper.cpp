#include "db/adapters/dbf/UDBFDBHelper.h"

#include "platform/URttiUtil.h"

QString TDBFDBHelper::QuoteIdentifier(const QString &name) const
{
    // DBF names are plain and stay as they are; anything else is quoted in
    // the syntax of the engine (SQLite) that runs the statements.
    if (IsPlainIdentifier(name))
        return name;
    return QuoteSqliteIdentifier(name);
}

QString TDBFDBHelper::QuoteExactName(const QString &name) const
{
    return IsPlainIdentifier(name) ? name : QuoteSqliteExactName(name);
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
