#include "db/adapters/odbc/UODBCDBHelper.h"

#include "platform/URttiUtil.h"
#include "platform/dac/UniConnection.h"

#include <QSqlDriver>

QString TODBCDBHelper::QuoteIdentifier(const QString &name) const
{
    // Plain names stay as they are, as do names the caller already wrapped in
    // any of the usual quote forms. Other names would break the statement:
    // they get the driver's own quote character (a MySQL data source takes
    // grave accents; double quotes there would make a string literal).
    if (IsPlainIdentifier(name))
        return name;
    if (m_connection && m_connection->Connected() && m_connection->ScriptDialect() == TSqlDialect::SQLite)
        return QuoteSqliteIdentifier(name);
    const bool doubleQuoted = IsWrappedIdentifier(name, QLatin1Char('"'), QLatin1Char('"'));
    if (IsWrappedIdentifier(name, QLatin1Char('['), QLatin1Char(']'))
        || IsWrappedIdentifier(name, QLatin1Char('`'), QLatin1Char('`')))
        return name;
    const QChar quote = IdentifierQuote();
    if (doubleQuoted) {
        if (quote == QLatin1Char('"'))
            return name;
        // Where double quotes make a string literal, the name the caller
        // quoted takes the driver's quote character instead.
        QString bare = UnwrapIdentifier(name, QLatin1Char('"'));
        bare.replace(quote, QString(2, quote));
        return quote + bare + quote;
    }
    return WrapIdentifier(name, quote, quote);
}

QString TODBCDBHelper::QuoteExactName(const QString &name) const
{
    if (IsPlainIdentifier(name))
        return name;
    if (m_connection && m_connection->Connected() && m_connection->ScriptDialect() == TSqlDialect::SQLite)
        return QuoteSqliteExactName(name);
    const QChar quote = IdentifierQuote();
    return WrapAlways(name, quote, quote);
}

QChar TODBCDBHelper::IdentifierQuote() const
{
    if (m_connection && m_connection->Connected()) {
        try {
            const QSqlDatabase db = m_connection->SqlDatabase();
            if (db.driver()) {
                const QString probe = db.driver()->escapeIdentifier(QStringLiteral("x"), QSqlDriver::FieldName);
                if (probe.size() == 3 && probe.at(1) == QLatin1Char('x') && !probe.at(0).isSpace()
                    && probe.at(0) == probe.at(2))
                    return probe.at(0);
            }
        } catch (const Exception &) {
        }
    }
    return QLatin1Char('"');
}

QV_REGISTER_CLASS(UODBCDBHelper, TODBCDBHelper)
