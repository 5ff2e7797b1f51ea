#include "db/adapters/dbf/UDBFDBHelper.h"

#include "platform/URttiUtil.h"

#include <sqlite3.h>

namespace {

// A word SQLite reads as a keyword ("ORDER", "FROM", "TO"), as field and
// table names of old business data often are: SQLite's own list decides.
bool IsSqliteKeyword(const QString &name)
{
    const QByteArray utf8 = name.toUtf8();
    return sqlite3_keyword_check(utf8.constData(), int(utf8.size())) != 0;
}

}

QString TDBFDBHelper::QuoteIdentifier(const QString &name) const
{
    // DBF names are plain and stay as they are; anything else is quoted in
    // the syntax of the engine (SQLite) that runs the statements.
    if (IsPlainIdentifier(name) && !IsSqliteKeyword(name))
        return name;
    return QuoteSqliteIdentifier(name);
}

QString TDBFDBHelper::QuoteExactName(const QString &name) const
{
    // A dot belongs to the name here (a table file "a.b.dbf"): DBF folders have no schemas.
    if (IsPlainIdentifier(name) && !name.contains(QLatin1Char('.')) && !IsSqliteKeyword(name))
        return name;
    return QuoteSqliteExactName(name);
}

QV_REGISTER_CLASS(UDBFDBHelper, TDBFDBHelper)
