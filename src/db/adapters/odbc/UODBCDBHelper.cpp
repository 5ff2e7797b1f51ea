#include "db/adapters/odbc/UODBCDBHelper.h"

#include "db/URttiUtil.h"

QString TODBCDBHelper::QuoteIdentifier(const QString &name) const
{
    // Plain names stay as they are, as do names the caller already wrapped in
    // any of the usual quote forms. Other names would break the statement;
    // they get the SQL standard's double quotes, the ODBC default.
    if (IsPlainIdentifier(name) || IsWrappedIdentifier(name, QLatin1Char('"'), QLatin1Char('"')) ||
        IsWrappedIdentifier(name, QLatin1Char('['), QLatin1Char(']')) ||
        IsWrappedIdentifier(name, QLatin1Char('`'), QLatin1Char('`')))
        return name;
    return WrapIdentifier(name, QLatin1Char('"'), QLatin1Char('"'));
}

bool TODBCDBHelper::NeedsStringToDateFunction() const { return false; }

QV_REGISTER_CLASS(UODBCDBHelper, TODBCDBHelper)
