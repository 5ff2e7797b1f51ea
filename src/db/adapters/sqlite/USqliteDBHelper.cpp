/*
 * Gives the SQLite adapter its identifier quoting by forwarding both quote calls to the SQLite
 * quoting functions.
 */
#include "db/adapters/sqlite/USqliteDBHelper.h"

#include "platform/URttiUtil.h"

QString TSqliteDBHelper::QuoteIdentifier(const QString &name) const
{
    return QuoteSqliteIdentifier(name);
}

QString TSqliteDBHelper::QuoteExactName(const QString &name) const
{
    return QuoteSqliteExactName(name);
}

QV_REGISTER_CLASS(USqliteDBHelper, TSqliteDBHelper)
