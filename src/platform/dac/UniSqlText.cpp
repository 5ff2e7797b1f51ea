#include "platform/dac/UniSqlText.h"

namespace {

bool isIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#' || c == u'@';
}

// Length of a PostgreSQL dollar-quote tag ("$$" or "$tag$") starting at i, or 0.
qsizetype dollarTagLength(const QString &s, qsizetype i)
{
    if (s.at(i) != u'$')
        return 0;
    if (i > 0 && isIdentChar(s.at(i - 1)))
        return 0;
    qsizetype j = i + 1;
    if (j < s.size() && s.at(j).isDigit())
        return 0; // $1 is a positional parameter
    while (j < s.size() && (s.at(j).isLetterOrNumber() || s.at(j) == u'_'))
        ++j;
    if (j < s.size() && s.at(j) == u'$')
        return j - i + 1;
    return 0;
}

// PostgreSQL: E'...' (a lone E or e before the quote) takes backslash
// escapes; its other strings only double their quote.
bool isEscapeStringQuote(const QString &s, qsizetype i)
{
    if (i < 1 || (s.at(i - 1) != u'E' && s.at(i - 1) != u'e'))
        return false;
    return i < 2 || !isIdentChar(s.at(i - 2));
}

// MySQL reads "--" as a comment only when a blank or control character
// follows it: "1--1" is arithmetic there.
bool startsLineComment(const QString &s, qsizetype i, TSqlDialect dialect)
{
    if (s.at(i) != u'-' || i + 1 >= s.size() || s.at(i + 1) != u'-')
        return false;
    if (dialect != TSqlDialect::MySQL || i + 2 >= s.size())
        return true;
    const QChar after = s.at(i + 2);
    return after.isSpace() || after.category() == QChar::Other_Control;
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

// When a quoted text, quoted name or comment starts at i, returns the index
// just past its end (or the end of the text when it is not closed);
// otherwise returns i.
qsizetype skipNonCode(const QString &s, qsizetype i, TSqlDialect dialect)
{
    const qsizetype n = s.size();
    const QChar c = s.at(i);
    const QChar next = i + 1 < n ? s.at(i + 1) : QChar();
    if (startsLineComment(s, i, dialect)) {
        qsizetype j = i + 2;
        while (j < n && s.at(j) != u'\n')
            ++j;
        return j;
    }
    if (c == u'#' && dialect == TSqlDialect::MySQL) {
        qsizetype j = i + 1;
        while (j < n && s.at(j) != u'\n')
            ++j;
        return j;
    }
    if (c == u'/' && next == u'*')
        return skipBlockComment(s, i, dialect);
    QChar close;
    bool backslash = false;
    if (c == u'\'') {
        close = c;
        // E'' is PostgreSQL's alone, and no other database reads E before a
        // quote, so ODBC (generic) scripts take it too.
        backslash = dialect == TSqlDialect::MySQL
            || ((dialect == TSqlDialect::PostgreSQL || dialect == TSqlDialect::Generic) && isEscapeStringQuote(s, i));
    } else if (c == u'"') {
        close = c;
        backslash = dialect == TSqlDialect::MySQL;
    } else if (c == u'`'
               && (dialect == TSqlDialect::MySQL || dialect == TSqlDialect::SQLite
                   || dialect == TSqlDialect::Generic)) {
        close = c;
    } else if (c == u'['
               && (dialect == TSqlDialect::SQLServer || dialect == TSqlDialect::Access || dialect == TSqlDialect::SQLite
                   || dialect == TSqlDialect::Generic)) {
        close = u']';
    } else if (dialect == TSqlDialect::PostgreSQL) {
        const qsizetype tag = dollarTagLength(s, i);
        if (tag > 0) {
            const QString t = s.mid(i, tag);
            const qsizetype end = s.indexOf(t, i + tag);
            return end < 0 ? n : end + tag;
        }
        return i;
    } else {
        return i;
    }
    qsizetype j = i + 1;
    while (j < n) {
        const QChar d = s.at(j);
        if (backslash && d == u'\\') {
            j += 2;
            continue;
        }
        if (d == close) {
            if (j + 1 < n && s.at(j + 1) == close) { // doubled quote stays inside
                j += 2;
                continue;
            }
            return j + 1;
        }
        ++j;
    }
    return n;
}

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
    qsizetype i = 0;
    while (i < n) {
        const qsizetype skipped = skipNonCode(sql, i, dialect);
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

namespace {

// Upper-cased words of a statement start, skipping comments and "(".
QStringList leadingWords(const QString &s, int count, TSqlDialect dialect)
{
    QStringList words;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && words.size() < count) {
        const qsizetype skipped = skipNonCode(s, i, dialect);
        if (skipped != i) {
            // A quoted name ends the keyword part.
            if (s.at(i) != u'-' && s.at(i) != u'/' && s.at(i) != u'#')
                break;
            i = skipped;
            continue;
        }
        const QChar c = s.at(i);
        if (c.isSpace() || c == u'(') {
            ++i;
            continue;
        }
        if (c.isLetter() || c == u'_') {
            qsizetype j = i;
            while (j < n && (s.at(j).isLetterOrNumber() || s.at(j) == u'_'))
                ++j;
            words << s.mid(i, j - i).toUpper();
            i = j;
            continue;
        }
        if (c == u'=') { // DEFINER=user@host in MySQL
            ++i;
            continue;
        }
        // Anything else: skip one token of punctuation or a value.
        ++i;
    }
    return words;
}

enum class BlockKind { None, Counted, SeparatorOnly };

// Whether a statement whose first word is BEGIN starts a transaction rather
// than a block. SQLite has no blocks outside triggers; MariaDB's only block
// outside a routine is BEGIN NOT ATOMIC; elsewhere a bare BEGIN or one
// followed by a transaction word is a transaction.
bool beginsTransaction(const QStringList &words, TSqlDialect dialect)
{
    if (dialect == TSqlDialect::SQLite)
        return true;
    if (words.size() < 2)
        return true;
    if (dialect == TSqlDialect::MySQL)
        return words.at(1) != u"NOT";
    static const QStringList transactionWords = {
        QStringLiteral("TRANSACTION"), QStringLiteral("TRAN"),      QStringLiteral("WORK"),
        QStringLiteral("DEFERRED"),    QStringLiteral("IMMEDIATE"), QStringLiteral("EXCLUSIVE"),
        QStringLiteral("ISOLATION"),   QStringLiteral("READ"),      QStringLiteral("DEFERRABLE")};
    return transactionWords.contains(words.at(1));
}

// PostgreSQL: CREATE FUNCTION or PROCEDURE with a BEGIN ATOMIC ... END body
// (quoted names and defaults before it are passed over).
bool postgresAtomicBody(const QString &head)
{
    QString previous;
    bool first = true;
    qsizetype i = 0;
    while (i < head.size()) {
        const qsizetype skipped = skipNonCode(head, i, TSqlDialect::PostgreSQL);
        if (skipped != i) {
            i = skipped;
            previous.clear();
            continue;
        }
        if (!head.at(i).isLetter() && head.at(i) != u'_') {
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < head.size() && (head.at(j).isLetterOrNumber() || head.at(j) == u'_' || head.at(j) == u'$'))
            ++j;
        const QString word = head.mid(i, j - i).toUpper();
        if (first && word != u"CREATE")
            return false;
        if (previous == u"BEGIN" && word == u"ATOMIC")
            return true;
        first = false;
        previous = word;
        i = j;
    }
    return false;
}

// Whether a statement that starts this way is a routine body in which ";"
// does not end the statement.
BlockKind blockKind(const QString &head, TSqlDialect dialect)
{
    if (dialect == TSqlDialect::PostgreSQL)
        return postgresAtomicBody(head) ? BlockKind::Counted : BlockKind::None; // other bodies are dollar-quoted
    const QStringList w = leadingWords(head, 12, dialect);
    if (w.isEmpty())
        return BlockKind::None;
    const bool separatorDialect =
        dialect == TSqlDialect::Oracle || dialect == TSqlDialect::SQLServer || dialect == TSqlDialect::DB2;
    if (w.first() == u"BEGIN" && !separatorDialect && beginsTransaction(w, dialect))
        return BlockKind::None;
    if (w.first() == u"BEGIN" || w.first() == u"DECLARE")
        return separatorDialect ? BlockKind::SeparatorOnly : BlockKind::Counted;
    if (w.first() != u"CREATE" && w.first() != u"ALTER")
        return BlockKind::None;
    static const QStringList routines = {QStringLiteral("PROCEDURE"), QStringLiteral("PROC"),
                                         QStringLiteral("FUNCTION"),  QStringLiteral("TRIGGER"),
                                         QStringLiteral("PACKAGE"),   QStringLiteral("TYPE")};
    for (int k = 1; k < w.size(); ++k) {
        if (routines.contains(w.at(k)))
            return separatorDialect ? BlockKind::SeparatorOnly : BlockKind::Counted;
        if (w.at(k) == u"TABLE" || w.at(k) == u"INDEX" || w.at(k) == u"VIEW" || w.at(k) == u"SEQUENCE")
            return (dialect == TSqlDialect::SQLServer && w.at(k) == u"VIEW") ? BlockKind::SeparatorOnly
                                                                             : BlockKind::None;
    }
    return BlockKind::None;
}

bool isBlank(const QString &stmt, TSqlDialect dialect)
{
    qsizetype i = 0;
    while (i < stmt.size()) {
        const qsizetype skipped = skipNonCode(stmt, i, dialect);
        if (skipped != i) {
            const QChar c = stmt.at(i);
            if (c != u'-' && c != u'/' && c != u'#')
                return false;
            i = skipped;
            continue;
        }
        if (!stmt.at(i).isSpace())
            return false;
        ++i;
    }
    return true;
}

} // namespace

QStringList SplitSqlScript(const QString &script, TSqlDialect dialect)
{
    QStringList out;
    QString current;
    QString delimiter = QStringLiteral(";");
    BlockKind block = BlockKind::None;
    bool blockDecided = false;
    int depth = 0;
    QString prevWord;

    auto flush = [&] {
        if (!isBlank(current, dialect))
            out << current.trimmed();
        current.clear();
        block = BlockKind::None;
        blockDecided = false;
        depth = 0;
        prevWord.clear();
    };

    const qsizetype n = script.size();
    qsizetype i = 0;
    bool atLineStart = true;
    while (i < n) {
        if (atLineStart) {
            // Separator and DELIMITER lines are whole lines.
            qsizetype eol = script.indexOf(u'\n', i);
            if (eol < 0)
                eol = n;
            const QString line = script.mid(i, eol - i).trimmed();
            if (line == u"/" || line.compare(u"GO", Qt::CaseInsensitive) == 0) {
                flush();
                i = eol < n ? eol + 1 : n;
                continue;
            }
            if (dialect == TSqlDialect::MySQL && line.startsWith(QStringLiteral("DELIMITER "), Qt::CaseInsensitive)
                && isBlank(current, dialect)) {
                delimiter = line.mid(10).trimmed();
                if (delimiter.isEmpty())
                    delimiter = QStringLiteral(";");
                current.clear();
                i = eol < n ? eol + 1 : n;
                continue;
            }
            atLineStart = false;
        }
        const qsizetype skipped = skipNonCode(script, i, dialect);
        if (skipped != i) {
            current += QStringView(script).mid(i, skipped - i);
            // A line comment runs up to the line end; the next char starts a line.
            i = skipped;
            continue;
        }
        const QChar c = script.at(i);
        if (c == u'\n') {
            current += c;
            ++i;
            atLineStart = true;
            continue;
        }
        if (!blockDecided && !c.isSpace()) {
            // Decide once the statement has enough text to see its kind.
            qsizetype end = i;
            while (end < n && end - i < 400 && script.at(end) != u';')
                ++end;
            block = blockKind(current + script.mid(i, end - i), dialect);
            blockDecided = true;
        }
        if (QStringView(script).mid(i).startsWith(delimiter)) {
            const bool splits =
                block == BlockKind::None || (block == BlockKind::Counted && depth <= 0) || delimiter != u";";
            if (splits) {
                i += delimiter.size();
                flush();
                continue;
            }
        }
        if (c.isLetter() || c == u'_') {
            qsizetype j = i;
            while (j < n && (script.at(j).isLetterOrNumber() || script.at(j) == u'_' || script.at(j) == u'$')
                   && !QStringView(script).mid(j).startsWith(delimiter))
                ++j;
            const QString word = script.mid(i, j - i).toUpper();
            if (block == BlockKind::Counted) {
                if (prevWord == u"END" && (word == u"IF" || word == u"LOOP" || word == u"WHILE" || word == u"REPEAT"))
                    ++depth; // "END IF" closes a block we did not count: undo the decrement
                else if (prevWord == u"END" && word == u"CASE")
                    ; // "END CASE": the END already closed it
                else if (word == u"BEGIN" || word == u"CASE")
                    ++depth;
                else if (word == u"END")
                    --depth;
            }
            prevWord = word;
            current += QStringView(script).mid(i, j - i);
            i = j;
            continue;
        }
        if (!c.isSpace())
            prevWord.clear();
        current += c;
        ++i;
    }
    flush();
    return out;
}

bool SqlLooksLikeQuery(const QString &sql)
{
    const QStringList w = leadingWords(sql, 1, TSqlDialect::Generic);
    if (w.isEmpty())
        return false;
    static const QStringList rowKeywords = {
        QStringLiteral("SELECT"),   QStringLiteral("WITH"),   QStringLiteral("VALUES"),
        QStringLiteral("SHOW"),     QStringLiteral("PRAGMA"), QStringLiteral("EXPLAIN"),
        QStringLiteral("DESCRIBE"), QStringLiteral("DESC"),   QStringLiteral("TABLE")};
    return rowKeywords.contains(w.first());
}
