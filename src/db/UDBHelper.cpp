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

QString TDBHelper::QuoteStringLiteral(const QString &text) const
{
    QString out = text;
    out.replace(QLatin1Char('\''), QLatin1String("''"));
    return out;
}

bool TDBHelper::DialectFlagA() const
{
    return true;
}
int TDBHelper::GetBatchSize() const
{
    return 1000;
}

QString TDBHelper::BuildUpsertSQL(const QString &, const QString &, const QStringList &, const QStringList &,
                                  const QString &) const
{
    throw EAbstractError();
}

QString TDBHelper::GetParamExpression(const QString &paramName, const QString &) const
{
    return QLatin1Char(':') + paramName;
}

QString TDBHelper::GetParamExpression2(const QString &paramName, const QString &) const
{
    return QLatin1Char(':') + paramName;
}

QString TDBHelper::GetCurrentDateFunction() const
{
    return QString();
}

bool TDBHelper::NeedsStringToDateFunction() const
{
    throw EAbstractError();
}

QString TDBHelper::GetStringToDateFunction(TFieldType) const
{
    if (NeedsStringToDateFunction())
        throw Exception(QStringLiteral("Class: ") + ClassName()
                        + QStringLiteral(" Should implement GetStringToDateFunction"));
    return QString();
}

QString TDBHelper::GetCurrentTimeSQL() const
{
    return QString();
}
QString TDBHelper::LimitRows(const QString &sql, int) const
{
    return sql;
}

QString TDBHelper::GetFormattedColumn(const QString &column, const QString &) const
{
    return QuoteIdentifier(column);
}

QString TDBHelper::GetTrimmedFormattedColumn(const QString &column, const QString &) const
{
    return QuoteIdentifier(column);
}

QString TDBHelper::GetBlobTypeNames() const
{
    return QStringLiteral("BLOB");
}
QString TDBHelper::GetClobTypeNames() const
{
    return QStringLiteral("CLOB");
}
bool TDBHelper::CanUseBulkLoader(TUniConnection *) const
{
    return false;
}
bool TDBHelper::CanCountRecords(TUniConnection *, const QString &) const
{
    return true;
}
bool TDBHelper::DialectFlagB() const
{
    return false;
}
bool TDBHelper::DialectFlagC() const
{
    return false;
}
bool TDBHelper::DialectFlagD() const
{
    return false;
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

TDBHelper::UpsertParts TDBHelper::PrepareUpsert(const QString &schema, const QString &table, const QStringList &values,
                                                const QStringList &columns, const QString &keyColumn) const
{
    if (values.size() != columns.size())
        throw Exception(
            QStringLiteral("Upsert of %1: %2 values for %3 columns").arg(table).arg(values.size()).arg(columns.size()));
    UpsertParts parts;
    parts.qualified = GetQualifiedName(schema, table);
    parts.keyIndex = columns.indexOf(keyColumn);
    if (parts.keyIndex < 0)
        throw Exception(
            QStringLiteral("Upsert of %1: the key column %2 is not among the columns").arg(table, keyColumn));
    for (const QString &c : columns)
        parts.quotedColumns << QuoteIdentifier(c);
    parts.keyCondition = parts.quotedColumns.at(parts.keyIndex) + QLatin1Char('=') + values.at(parts.keyIndex);
    return parts;
}

QString TDBHelper::JoinPairs(const UpsertParts &parts, const QStringList &values, bool skipKey)
{
    QStringList pairs;
    for (qsizetype i = 0; i < parts.quotedColumns.size(); ++i) {
        if (skipKey && i == parts.keyIndex)
            continue;
        pairs << parts.quotedColumns.at(i) + QLatin1Char('=') + values.at(i);
    }
    return pairs.join(QLatin1Char(','));
}

QString TDBHelper::SelectTop(const QString &sql, int count)
{
    // Case-insensitive: "SELECT * FROM t" must be limited as well as "select".
    static const QRegularExpression re(QStringLiteral("\\bselect\\b"), QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(sql);
    if (!m.hasMatch())
        return sql;
    return QStringLiteral("select top ") + QString::number(count) + sql.mid(m.capturedEnd());
}
