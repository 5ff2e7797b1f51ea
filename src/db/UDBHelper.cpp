#include "db/UDBHelper.h"

#include "platform/Exceptions.h"

#include <QRegularExpression>

QString TDBHelper::QuoteIdentifier(const QString &name) const
{
    return name;
}

QString TDBHelper::QuoteExactName(const QString &name) const
{
    return QuoteIdentifier(name);
}

QString TDBHelper::GetQualifiedName(const QString &schema, const QString &table) const
{
    QString result = QuoteIdentifier(table.trimmed());
    const QString s = schema.trimmed();
    if (!s.isEmpty())
        result = QuoteIdentifier(s) + QLatin1Char('.') + result;
    return result;
}

QString TDBHelper::GetExactQualifiedName(const QString &schema, const QString &table) const
{
    QString result = QuoteExactName(table);
    if (!schema.isEmpty())
        result = QuoteExactName(schema) + QLatin1Char('.') + result;
    return result;
}

bool TDBHelper::IsWrappedIdentifier(const QString &name, QChar open, QChar close, bool closeDoubles)
{
    if (name.size() < 2 || name.front() != open || name.back() != close)
        return false;
    // Inside, a close character may only appear as an escaped pair; a lone
    // one would end the identifier early and let the rest through as SQL.
    const QString inner = name.mid(1, name.size() - 2);
    for (qsizetype i = 0; i < inner.size(); ++i) {
        if (inner.at(i) != close)
            continue;
        if (!closeDoubles)
            return false;
        if (i + 1 < inner.size() && inner.at(i + 1) == close)
            ++i;
        else
            return false;
    }
    return true;
}

QString TDBHelper::WrapIdentifier(const QString &name, QChar open, QChar close)
{
    if (IsWrappedIdentifier(name, open, close))
        return name;
    return WrapAlways(name, open, close);
}

QString TDBHelper::WrapAlways(const QString &name, QChar open, QChar close)
{
    QString inner = name;
    inner.replace(close, QString(2, close));
    return open + inner + close;
}

QString TDBHelper::UnwrapIdentifier(const QString &name, QChar close)
{
    QString inner = name.mid(1, name.size() - 2);
    inner.replace(QString(2, close), QString(close));
    return inner;
}

QString TDBHelper::QuoteSqliteIdentifier(const QString &name)
{
    if (IsWrappedIdentifier(name, QLatin1Char('['), QLatin1Char(']'), false)
        || IsWrappedIdentifier(name, QLatin1Char('`'), QLatin1Char('`')))
        return name;
    const QString bare =
        IsWrappedIdentifier(name, QLatin1Char('"'), QLatin1Char('"')) ? UnwrapIdentifier(name, QLatin1Char('"')) : name;
    return QuoteSqliteExactName(bare);
}

QString TDBHelper::QuoteSqliteExactName(const QString &name)
{
    // Brackets have no escape for ']' in SQLite: such names take grave accents.
    if (name.contains(QLatin1Char(']')))
        return WrapAlways(name, QLatin1Char('`'), QLatin1Char('`'));
    return QLatin1Char('[') + name + QLatin1Char(']');
}

bool TDBHelper::IsPlainIdentifier(const QString &name)
{
    // '#' and '@' stay out: bare, they mean temporary tables and variables to
    // some servers (a MySQL "@x" would read a user variable, silently NULL).
    if (name.isEmpty() || name.front().isDigit() || name.front() == QLatin1Char('$'))
        return false;
    for (const QChar c : name) {
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('.')))
            return false;
    }
    return true;
}
