#include "platform/dac/UniSqlText.h"

namespace {

// A character that continues a PostgreSQL identifier: a "$" or an E there
// does not start a dollar quote or an escape string.
bool pgIdentChar(QChar c)
{
    const char16_t u = c.unicode();
    return u >= 128 || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_'
        || u == u'$';
}

bool isIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#' || c == u'@';
}

// Length of a PostgreSQL dollar-quote tag ("$$" or "$tag$") starting at i,
// or 0. A tag starts with a letter (any letter outside ASCII) or "_", and
// goes on with those and ASCII digits.
qsizetype dollarTagLength(const QString &s, qsizetype i)
{
    if (s.at(i) != u'$' || (i > 0 && pgIdentChar(s.at(i - 1))))
        return 0;
    qsizetype j = i + 1;
    if (j < s.size() && s.at(j).unicode() >= u'0' && s.at(j).unicode() <= u'9')
        return 0; // $1 is a positional parameter
    while (j < s.size() && s.at(j) != u'$' && pgIdentChar(s.at(j)))
        ++j;
    if (j < s.size() && s.at(j) == u'$')
        return j - i + 1;
    return 0;
}

// PostgreSQL: whether the letters just before the quote at i, standing as a
// word of their own, are `prefix` (E'..', U&'..').
bool pgQuotePrefix(const QString &s, qsizetype i, QStringView prefix)
{
    const qsizetype from = i - prefix.size();
    if (from < 0 || QStringView(s).mid(from, prefix.size()).compare(prefix, Qt::CaseInsensitive) != 0)
        return false;
    return from == 0 || !pgIdentChar(s.at(from - 1));
}

// Generic (ODBC) text: a lone E or e before a quote takes backslash escapes.
bool isEscapeStringQuote(const QString &s, qsizetype i)
{
    if (i < 1 || (s.at(i - 1) != u'E' && s.at(i - 1) != u'e'))
        return false;
    return i < 2 || !isIdentChar(s.at(i - 2));
}

bool startsLineComment(const QString &s, qsizetype i, TSqlDialect dialect)
{
    if (s.at(i) != u'-' || i + 1 >= s.size() || s.at(i + 1) != u'-')
        return false;
    // MySQL reads "--" as a comment only when a blank or control character
    // follows it: "1--1" is arithmetic there.
    if (dialect != TSqlDialect::MySQL || i + 2 >= s.size())
        return true;
    const QChar after = s.at(i + 2);
    return after.isSpace() || after.category() == QChar::Other_Control;
}

// MySQL runs the inside of "/*!", "/*!NNNNN" and MariaDB's "/*M!" comments.
bool executableComment(const QString &s, qsizetype i)
{
    const QStringView rest = QStringView(s).mid(i);
    return rest.startsWith(u"/*!") || rest.startsWith(u"/*M!");
}

// Index just past the "*/" that closes the comment opened at i (PostgreSQL
// nests them), or the end of the text.
qsizetype skipBlockComment(const QString &s, qsizetype i, TSqlDialect dialect)
{
    const qsizetype n = s.size();
    if (dialect != TSqlDialect::PostgreSQL) {
        const qsizetype end = s.indexOf(QStringLiteral("*/"), i + 2);
        return end < 0 ? n : end + 2;
    }
    int depth = 0;
    qsizetype j = i;
    while (j + 1 < n) {
        if (s.at(j) == u'/' && s.at(j + 1) == u'*') {
            ++depth;
            j += 2;
        } else if (s.at(j) == u'*' && s.at(j + 1) == u'/') {
            j += 2;
            if (--depth == 0)
                return j;
        } else {
            ++j;
        }
    }
    return n;
}

qsizetype skipLineComment(const QString &s, qsizetype i, TSqlDialect dialect)
{
    // psql and the server end it at CR too; the others at LF.
    qsizetype j = i;
    while (j < s.size() && s.at(j) != u'\n' && !(dialect == TSqlDialect::PostgreSQL && s.at(j) == u'\r'))
        ++j;
    return j;
}

// Index just past the quote closing the one at i: a doubled quote stays
// inside, and with `backslash` a backslash takes the next character.
qsizetype skipQuoted(const QString &s, qsizetype i, QChar close, bool backslash)
{
    const qsizetype n = s.size();
    qsizetype j = i + 1;
    while (j < n) {
        const QChar d = s.at(j);
        if (backslash && d == u'\\') {
            j += 2;
            continue;
        }
        if (d == close) {
            if (j + 1 < n && s.at(j + 1) == close) {
                j += 2;
                continue;
            }
            return j + 1;
        }
        ++j;
    }
    return n;
}

qsizetype skipPostgres(const QString &s, qsizetype i, const TSqlRules &rules)
{
    const QChar c = s.at(i);
    if (c == u'\'') {
        // E'' takes backslash escapes; U&'' never; plain strings when
        // standard_conforming_strings is off.
        const bool escape = pgQuotePrefix(s, i, u"E");
        const bool unicode = pgQuotePrefix(s, i, u"U&");
        return skipQuoted(s, i, c, escape || (!unicode && !rules.standardStrings));
    }
    if (c == u'"')
        return skipQuoted(s, i, c, false);
    const qsizetype tag = dollarTagLength(s, i);
    if (tag == 0)
        return i;
    const qsizetype end = s.indexOf(QStringView(s).mid(i, tag), i + tag);
    return end < 0 ? s.size() : end + tag;
}

qsizetype skipMysql(const QString &s, qsizetype i, const TSqlRules &rules)
{
    const QChar c = s.at(i);
    if (c == u'\'')
        return skipQuoted(s, i, c, rules.backslashEscapes);
    if (c == u'"')
        return skipQuoted(s, i, c, rules.backslashEscapes && !rules.ansiQuotes);
    if (c == u'`')
        return skipQuoted(s, i, c, false);
    return i;
}

qsizetype skipOther(const QString &s, qsizetype i, TSqlDialect dialect)
{
    const QChar c = s.at(i);
    if (c == u'\'')
        // E'' is PostgreSQL's alone, and no other database reads E before a
        // quote, so ODBC (generic) scripts take it too.
        return skipQuoted(s, i, c, dialect == TSqlDialect::Generic && isEscapeStringQuote(s, i));
    if (c == u'"')
        return skipQuoted(s, i, c, false);
    if (c == u'`' && (dialect == TSqlDialect::SQLite || dialect == TSqlDialect::Generic))
        return skipQuoted(s, i, c, false);
    if (c == u'['
        && (dialect == TSqlDialect::SQLServer || dialect == TSqlDialect::Access || dialect == TSqlDialect::SQLite
            || dialect == TSqlDialect::Generic)) {
        const qsizetype end = s.indexOf(u']', i + 1);
        return end < 0 ? s.size() : end + 1;
    }
    return i;
}

} // namespace

bool SqlCommentAt(const QString &s, qsizetype i, const TSqlRules &rules)
{
    if (i >= s.size())
        return false;
    const TSqlDialect dialect = rules.dialect;
    if (startsLineComment(s, i, dialect))
        return true;
    if (s.at(i) == u'#' && dialect == TSqlDialect::MySQL)
        return true;
    if (s.at(i) != u'/' || i + 1 >= s.size() || s.at(i + 1) != u'*')
        return false;
    return dialect != TSqlDialect::MySQL || !executableComment(s, i);
}

qsizetype SqlSkipNonCode(const QString &s, qsizetype i, const TSqlRules &rules)
{
    if (i >= s.size())
        return i;
    const TSqlDialect dialect = rules.dialect;
    if (SqlCommentAt(s, i, rules)) {
        if (s.at(i) == u'/')
            return skipBlockComment(s, i, dialect);
        return skipLineComment(s, i, dialect);
    }
    switch (dialect) {
    case TSqlDialect::PostgreSQL: return skipPostgres(s, i, rules);
    case TSqlDialect::MySQL: return skipMysql(s, i, rules);
    default: return skipOther(s, i, dialect);
    }
}

namespace {

bool isParamNameChar(QChar c)
{
    if (c.isSpace())
        return false;
    switch (c.unicode()) {
    case ',':
    case ';':
    case '(':
    case ')':
    case '=':
    case '<':
    case '>':
    case '+':
    case '-':
    case '*':
    case '/':
    case '|':
    case '\'':
    case '"':
    case '[':
    case ']':
    case '!':
    case '?':
    case ':':
    case '{':
    case '}':
    case '%':
    case '^':
    case '&':
    case '~':
    case '`': return false;
    default: return true;
    }
}

} // namespace

TParsedSql ParseSqlParams(const QString &sql, TSqlDialect dialect)
{
    TParsedSql out;
    out.text.reserve(sql.size());
    const qsizetype n = sql.size();
    const TSqlRules rules = TSqlRules::Of(dialect);
    qsizetype i = 0;
    while (i < n) {
        const qsizetype skipped = SqlSkipNonCode(sql, i, rules);
        if (skipped != i) {
            out.text += QStringView(sql).mid(i, skipped - i);
            i = skipped;
            continue;
        }
        const QChar c = sql.at(i);
        if (c == u':' && i + 1 < n && sql.at(i + 1) == u':') {
            out.text += QStringLiteral("::");
            i += 2;
            continue;
        }
        if (c == u':' && i + 1 < n) {
            const QChar first = sql.at(i + 1);
            QString name;
            qsizetype end = i + 1;
            if (first == u'"' || first == u'[') {
                const QChar close = first == u'"' ? u'"' : u']';
                const qsizetype stop = sql.indexOf(close, i + 2);
                if (stop > i + 2) {
                    name = sql.mid(i + 2, stop - i - 2);
                    end = stop + 1;
                }
            } else {
                while (end < n && isParamNameChar(sql.at(end)))
                    ++end;
                name = sql.mid(i + 1, end - i - 1);
            }
            if (!name.isEmpty()) {
                out.text += u'?';
                out.positions << name;
                bool seen = false;
                for (const QString &known : std::as_const(out.names))
                    if (known.compare(name, Qt::CaseInsensitive) == 0) {
                        seen = true;
                        break;
                    }
                if (!seen)
                    out.names << name;
                i = end;
                continue;
            }
        }
        out.text += c;
        ++i;
    }
    return out;
}

QStringList SqlLeadingWords(const QString &s, int count, const TSqlRules &rules)
{
    QStringList words;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && words.size() < count) {
        const qsizetype skipped = SqlSkipNonCode(s, i, rules);
        if (skipped != i) {
            // A quoted name ends the keyword part.
            if (!SqlCommentAt(s, i, rules))
                break;
            i = skipped;
            continue;
        }
        const QChar c = s.at(i);
        if (c.isLetter() || c == u'_') {
            qsizetype j = i;
            while (j < n && (s.at(j).isLetterOrNumber() || s.at(j) == u'_'))
                ++j;
            words << s.mid(i, j - i).toUpper();
            i = j;
            continue;
        }
        // Blanks, "(", "=" (DEFINER=user@host in MySQL) and any other
        // punctuation or value: one character at a time.
        ++i;
    }
    return words;
}

bool SqlLooksLikeQuery(const QString &sql)
{
    const QStringList w = SqlLeadingWords(sql, 1, TSqlRules::Of(TSqlDialect::Generic));
    if (w.isEmpty())
        return false;
    static const QStringList rowKeywords = {
        QStringLiteral("SELECT"),   QStringLiteral("WITH"),   QStringLiteral("VALUES"),
        QStringLiteral("SHOW"),     QStringLiteral("PRAGMA"), QStringLiteral("EXPLAIN"),
        QStringLiteral("DESCRIBE"), QStringLiteral("DESC"),   QStringLiteral("TABLE")};
    return rowKeywords.contains(w.first());
}
