// Statement boundaries of a script, read as each database's own shell reads
// them (psql, sqlite3, the mariadb client).
#include "platform/dac/UniSqlText.h"

#include <sqlite3.h>

#include <limits>

namespace {

bool isWordStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

// A character of a PostgreSQL identifier or number.
bool pgWordChar(QChar c)
{
    const char16_t u = c.unicode();
    return u >= 128 || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_'
        || u == u'$';
}

enum class BlockKind { None, Counted, SeparatorOnly };

// Whether a statement whose first word is BEGIN starts a transaction rather
// than a block. MariaDB's only block outside a routine is BEGIN NOT ATOMIC;
// elsewhere a bare BEGIN or one followed by a transaction word is a
// transaction.
bool beginsTransaction(const QStringList &words, TSqlDialect dialect)
{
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

// Whether a statement that starts this way is a routine body in which ";"
// does not end the statement (MySQL and the dialects without a shell here).
BlockKind blockKind(const QString &head, const TSqlRules &rules)
{
    const TSqlDialect dialect = rules.dialect;
    const QStringList w = SqlLeadingWords(head, 12, rules);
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

// psql keeps ";" inside parentheses, and inside BEGIN ... END of a
// statement that starts CREATE [OR REPLACE] FUNCTION or PROCEDURE (a BEGIN
// ATOMIC body), counting CASE ... END there too.
struct PsqlState {
    int parens = 0;
    int begins = 0;
    int words = 0;
    char heads[4] = {0, 0, 0, 0};

    static bool is(QStringView word, QStringView lower) { return word.compare(lower, Qt::CaseInsensitive) == 0; }

    void word(QStringView w)
    {
        if (is(w, u"create") || is(w, u"function") || is(w, u"procedure") || is(w, u"or") || is(w, u"replace")) {
            if (words < 4)
                heads[words] = char(w.at(0).toLower().unicode());
        }
        ++words;
        const bool routine = heads[0] == 'c'
            && (heads[1] == 'f' || heads[1] == 'p'
                || (heads[1] == 'o' && heads[2] == 'r' && (heads[3] == 'f' || heads[3] == 'p')));
        if (!routine || parens != 0)
            return;
        if (is(w, u"begin"))
            ++begins;
        else if (is(w, u"case") && begins >= 1)
            ++begins;
        else if (is(w, u"end") && begins > 0)
            --begins;
    }
};

// The other dialects: a routine body keeps its ";" until its BEGIN ... END
// closes.
struct BlockState {
    BlockKind block = BlockKind::None;
    bool decided = false;
    int depth = 0;
    QString prevWord;

    void word(const QString &upper)
    {
        if (block == BlockKind::Counted) {
            if (prevWord == u"END" && (upper == u"IF" || upper == u"LOOP" || upper == u"WHILE" || upper == u"REPEAT"))
                ++depth; // "END IF" closes a block we did not count: undo the decrement
            else if (prevWord == u"END" && upper == u"CASE")
                ; // "END CASE": the END already closed it
            else if (upper == u"BEGIN" || upper == u"CASE")
                ++depth;
            else if (upper == u"END")
                --depth;
        }
        prevWord = upper;
    }
};

bool sqliteComplete(QStringView text)
{
    return sqlite3_complete(text.toUtf8().constData()) != 0;
}

bool isSeparatorLine(QStringView line)
{
    const QStringView t = line.trimmed();
    return t == u"/" || t.compare(u"GO", Qt::CaseInsensitive) == 0;
}

bool isCSpace(QChar c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// What sqlite3 makes of "--" and "/* */" in a line: the index past the
// blanks and closed comments from i; -1 when a block comment stays open.
qsizetype sqliteSkipBlank(QStringView line, qsizetype i)
{
    while (i < line.size()) {
        if (isCSpace(line.at(i))) {
            ++i;
        } else if (line.mid(i).startsWith(u"--")) {
            return line.size();
        } else if (line.mid(i).startsWith(u"/*")) {
            const qsizetype close = line.indexOf(u"*/", i + 2);
            if (close < 0)
                return -1;
            i = close + 2;
        } else {
            break;
        }
    }
    return i;
}

// sqlite3's separator line: "/" or "GO" (any case) after blanks, then only
// blanks and closed comments.
bool isSqliteSeparatorLine(QStringView line)
{
    qsizetype i = 0;
    while (i < line.size() && isCSpace(line.at(i)))
        ++i;
    if (line.mid(i).startsWith(u"/"))
        i += 1;
    else if (line.mid(i, 2).compare(u"go", Qt::CaseInsensitive) == 0)
        i += 2;
    else
        return false;
    return sqliteSkipBlank(line, i) == line.size();
}

// Whether sqlite3 takes a separator line after `pending` (the lines read
// since the last statement, each ended by LF) as the end of a statement: it
// passes over leading lines of blanks and comments, joins the rest with LF
// and asks whether the text with ";" added is complete.
bool sqliteSeparatorEnds(QStringView pending)
{
    qsizetype at = 0;
    while (at < pending.size()) {
        qsizetype eol = pending.indexOf(u'\n', at);
        if (eol < 0)
            eol = pending.size();
        if (sqliteSkipBlank(pending.mid(at, eol - at), 0) != eol - at)
            break;
        at = eol + 1;
    }
    if (at >= pending.size())
        return true;
    QStringView rest = pending.mid(at);
    while (!rest.isEmpty() && isCSpace(rest.front()))
        rest = rest.mid(1);
    if (rest.endsWith(u'\n'))
        rest.chop(1);
    return sqliteComplete(rest.toString() + u';');
}

// The mariadb client sends a statement without its comments (but for
// executable ones): comments after the last code would reach the server as
// a statement of their own after a ";" inside the text.
QString withoutTrailingComments(const QString &statement, const TSqlRules &rules)
{
    qsizetype codeEnd = 0;
    for (qsizetype i = 0; i < statement.size();) {
        const qsizetype skipped = SqlSkipNonCode(statement, i, rules);
        if (skipped != i) {
            if (!SqlCommentAt(statement, i, rules))
                codeEnd = skipped;
            i = skipped;
            continue;
        }
        if (!statement.at(i).isSpace())
            codeEnd = i + 1;
        ++i;
    }
    return codeEnd == statement.size() ? statement : statement.left(codeEnd);
}

bool usesSeparatorLines(TSqlDialect dialect)
{
    return dialect != TSqlDialect::PostgreSQL && dialect != TSqlDialect::MySQL;
}

// The most text a decision looks at past the character it stands on.
constexpr qsizetype kMargin = 4096;

} // namespace

namespace {
bool dropsCr(TSqlDialect dialect)
{
    return dialect == TSqlDialect::SQLite || dialect == TSqlDialect::MySQL;
}
} // namespace

TSqlScriptReader::TSqlScriptReader(const QString &script, TSqlDialect dialect, bool asShellReadsLines)
    : m_dropCr(asShellReadsLines && dropsCr(dialect)), m_script(script), m_dialect(dialect)
{
    if (m_dropCr)
        m_script.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

TSqlScriptReader::TSqlScriptReader(TSqlScriptSource source, TSqlDialect dialect, qsizetype lookahead)
    : m_source(std::move(source)), m_lookahead(qMax(lookahead, 2 * kMargin)), m_sourceDone(!m_source),
      m_dropCr(dropsCr(dialect)), m_dialect(dialect)
{
}

void TSqlScriptReader::fill(qsizetype want)
{
    while (!m_sourceDone && m_script.size() - m_pos < want) {
        QString piece = m_source();
        if (piece.isEmpty()) {
            m_sourceDone = true;
            if (m_heldCr)
                m_script += u'\r';
            m_heldCr = false;
            break;
        }
        if (m_dropCr) {
            if (m_heldCr)
                piece.prepend(u'\r');
            m_heldCr = piece.endsWith(u'\r');
            if (m_heldCr)
                piece.chop(1);
            piece.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        }
        m_script += piece;
    }
}

void TSqlScriptReader::compact()
{
    // One character before m_pos stays: it tells whether m_pos starts a line.
    const qsizetype drop = m_pos - 1;
    if (drop < m_lookahead)
        return;
    lineOf(m_pos);
    m_script.remove(0, drop);
    m_pos -= drop;
    m_lineAt -= drop;
    m_afterLine = qMax<qsizetype>(0, m_afterLine - drop);
    m_dropped += drop;
}

qsizetype TSqlScriptReader::lineEnd(qsizetype from)
{
    for (;;) {
        const qsizetype nl = m_script.indexOf(u'\n', from);
        if (nl >= 0 || m_sourceDone)
            return nl;
        fill(m_script.size() - m_pos + m_lookahead);
    }
}

// The mariadb client's DELIMITER command: its first word is the new
// terminator, up to a blank (a tab or a CR is part of it) or in quotes;
// what follows is not read.
bool TSqlScriptReader::takeDelimiterLine(qsizetype eol)
{
    const QStringView line = QStringView(m_script).mid(m_pos, eol - m_pos);
    qsizetype i = 0;
    while (i < line.size() && line.at(i).isSpace())
        ++i;
    static const QString word = QStringLiteral("delimiter");
    // The command's name ends at a blank, a tab or the end of the line.
    if (line.mid(i, word.size()).compare(word, Qt::CaseInsensitive) != 0
        || (i + word.size() < line.size() && !isCSpace(line.at(i + word.size()))))
        return false;
    i += word.size();
    while (i < line.size() && isCSpace(line.at(i)))
        ++i;
    QString delimiter;
    if (i < line.size() && (line.at(i) == u'\'' || line.at(i) == u'"' || line.at(i) == u'`')) {
        const QChar quote = line.at(i);
        const qsizetype close = line.indexOf(quote, i + 1);
        delimiter = line.mid(i + 1, close < 0 ? -1 : close - i - 1).toString();
    } else {
        qsizetype j = i;
        while (j < line.size() && line.at(j) != u' ')
            ++j;
        delimiter = line.mid(i, j - i).toString();
    }
    const int lineNo = lineOf(m_pos);
    if (delimiter.isEmpty())
        m_error =
            QStringLiteral("line %1: DELIMITER must be followed by a 'delimiter' character or string").arg(lineNo);
    else if (delimiter.contains(u'\\'))
        m_error = QStringLiteral("line %1: DELIMITER cannot contain a backslash character").arg(lineNo);
    else
        m_delimiter = delimiter;
    m_pos = eol < m_script.size() ? eol + 1 : eol;
    return true;
}

int TSqlScriptReader::lineOf(qsizetype pos)
{
    const QStringView between = QStringView(m_script).mid(qMin(pos, m_lineAt), qAbs(pos - m_lineAt));
    const int lines = int(between.count(u'\n'));
    m_lineNo += pos < m_lineAt ? -lines : lines;
    m_lineAt = pos;
    return m_lineNo;
}

bool TSqlScriptReader::Next(QString &statement, const TSqlRules &given)
{
    if (m_failed)
        return false;
    TSqlRules rules = given;
    rules.dialect = m_dialect;
    const QString &s = m_script;
    const bool pg = m_dialect == TSqlDialect::PostgreSQL, sqlite = m_dialect == TSqlDialect::SQLite;
    qsizetype want = m_lookahead;
    for (;;) {
        compact();
        fill(want);
        want = m_lookahead;
        const qsizetype n = s.size();
        if (m_pos >= n)
            return false;
        // Past this a decision may want text not read yet: read more and start the statement again.
        const qsizetype safeEnd = m_sourceDone ? n : n - qMax(kMargin, m_delimiter.size() + 1);
        bool more = false;
        qsizetype start = m_pos;
        PsqlState psql;
        BlockState blocks;
        bool blank = true; // nothing but blanks and comments so far
        qsizetype i = m_pos, end = -1, next = -1;
        bool lineStart = (i == 0 && m_dropped == 0) || (i > 0 && s.at(i - 1) == u'\n');
        while (i < n && end < 0) {
            if (i >= safeEnd) {
                more = true;
                break;
            }
            if (lineStart && !pg) {
                lineStart = false;
                qsizetype eol = s.indexOf(u'\n', i);
                if (eol < 0 && !m_sourceDone) {
                    more = true;
                    break;
                }
                if (eol < 0)
                    eol = n;
                const QStringView line = QStringView(s).mid(i, eol - i);
                const bool separator = sqlite
                    ? isSqliteSeparatorLine(line) && sqliteSeparatorEnds(QStringView(s).mid(start, i - start))
                    : usesSeparatorLines(m_dialect) && isSeparatorLine(line);
                if (separator) {
                    end = i;
                    next = eol < n ? eol + 1 : n;
                    break;
                }
                if (m_dialect == TSqlDialect::MySQL && blank) {
                    const qsizetype statementStart = m_pos;
                    m_pos = i;
                    if (!takeDelimiterLine(eol)) {
                        m_pos = statementStart;
                    } else {
                        if (!m_error.isEmpty()) {
                            m_failed = true;
                            return false;
                        }
                        start = i = m_pos;
                        lineStart = true;
                        continue;
                    }
                }
            }
            const qsizetype skipped = SqlSkipNonCode(s, i, rules);
            if (skipped != i) {
                blank = blank && SqlCommentAt(s, i, rules);
                i = skipped;
                continue;
            }
            const QChar c = s.at(i);
            if (c == u'\n') {
                ++i;
                lineStart = true;
                continue;
            }
            if (c.isSpace()) {
                ++i;
                continue;
            }
            if (pg) {
                if (c == u';' && psql.parens == 0 && psql.begins == 0) {
                    end = i;
                    next = i + 1;
                    break;
                }
                if (c == u'(') {
                    ++psql.parens;
                } else if (c == u')' && psql.parens > 0) {
                    --psql.parens;
                } else if (c == u'\\') {
                    // psql would run it itself (\connect, \set, \copy ...).
                    qsizetype j = i + 1;
                    while (j < n && !s.at(j).isSpace())
                        ++j;
                    const qsizetype eol = s.indexOf(u'\n', j);
                    if (!m_sourceDone && (j >= safeEnd || eol < 0)) {
                        more = true;
                        break;
                    }
                    const QStringView command = QStringView(s).mid(i, j - i);
                    if (blank && (command == u"\\restrict" || command == u"\\unrestrict")) {
                        // pg_dump's guard against meta-commands in its data: none run here anyway.
                        start = i = eol < 0 ? n : eol + 1;
                        continue;
                    }
                    m_error = QStringLiteral("line %1: the psql command \"%2\" is not run here")
                                  .arg(lineOf(i))
                                  .arg(QStringView(s).mid(i, qMin<qsizetype>(j - i, 40)));
                    m_pos = start;
                    m_failed = true;
                    return false;
                } else if (pgWordChar(c) && c != u'$') {
                    qsizetype j = i;
                    while (j < n && pgWordChar(s.at(j)))
                        ++j;
                    if (!c.isDigit())
                        psql.word(QStringView(s).mid(i, j - i));
                    blank = false;
                    i = j;
                    continue;
                }
                blank = false;
                ++i;
                continue;
            }
            if (sqlite) {
                if (c == u';' && sqliteComplete(QStringView(s).mid(start, i + 1 - start))) {
                    end = i;
                    next = i + 1;
                    break;
                }
                blank = false;
                ++i;
                continue;
            }
            if (!blocks.decided) {
                // Decide once the statement has enough text to see its kind.
                qsizetype stop = i;
                while (stop < n && stop - i < 400 && s.at(stop) != u';')
                    ++stop;
                blocks.block = blockKind(s.mid(start, stop - start), rules);
                blocks.decided = true;
            }
            // The mariadb client matches its delimiter exactly, case included.
            if (QStringView(s).mid(i).startsWith(m_delimiter)
                && (blocks.block == BlockKind::None || (blocks.block == BlockKind::Counted && blocks.depth <= 0)
                    || m_delimiter != u";")) {
                end = i;
                next = i + m_delimiter.size();
                break;
            }
            blank = false;
            if (isWordStart(c)) {
                qsizetype j = i;
                while (j < n && (s.at(j).isLetterOrNumber() || s.at(j) == u'_' || s.at(j) == u'$')
                       && !QStringView(s).mid(j).startsWith(m_delimiter))
                    ++j;
                blocks.word(s.mid(i, j - i).toUpper());
                i = j;
                continue;
            }
            blocks.prevWord.clear();
            ++i;
        }
        if (end < 0 && !m_sourceDone)
            more = true; // a quote or comment runs past the text held
        if (more) {
            // Read at least as much again as the statement holds so far: each statement is scanned a bounded
            // number of times.
            want = 2 * (n - m_pos) + m_lookahead;
            continue;
        }
        if (end < 0)
            end = next = n;
        m_pos = next;
        if (blank)
            continue;
        qsizetype first = start;
        while (first < end && s.at(first).isSpace())
            ++first;
        m_statementLine = lineOf(first);
        statement = QStringView(s).mid(start, end - start).trimmed().toString();
        if (m_dialect == TSqlDialect::MySQL)
            statement = withoutTrailingComments(statement, rules);
        const qsizetype nl = lineEnd(next);
        m_afterLine = nl < 0 ? s.size() : nl + 1;
        return true;
    }
}

void TSqlScriptReader::TakeCopyData(const TCopySink &sink)
{
    const qsizetype from = qMax(m_afterLine, m_pos);
    // Text after the COPY on its own line is read after the data, as psql does.
    QString hold = m_script.mid(m_pos, from - m_pos);
    if (hold.trimmed().isEmpty())
        hold.clear();
    m_pos = from;
    bool done = false;
    while (!done) {
        compact();
        fill(m_lookahead);
        const qsizetype n = m_script.size();
        qsizetype line = m_pos;
        while (line < n) {
            const qsizetype nl = m_script.indexOf(u'\n', line);
            if (nl < 0 && !m_sourceDone)
                break; // a part of a line: the rest is read first
            const qsizetype eol = nl < 0 ? n : nl;
            const QStringView text = QStringView(m_script).mid(line, eol - line);
            line = nl < 0 ? n : nl + 1;
            if (text == u"\\." || text == u"\\.\r") {
                done = true;
                break;
            }
        }
        if (line > m_pos)
            sink(QStringView(m_script).mid(m_pos, line - m_pos));
        else if (!m_sourceDone)
            fill(n - m_pos + m_lookahead); // a line longer than the text held
        m_pos = line;
        done = done || (m_sourceDone && m_pos >= m_script.size());
    }
    if (!hold.isEmpty()) {
        lineOf(m_pos);
        m_script.insert(m_pos, hold);
        m_lineAt = m_pos;
        m_lineNo -= int(hold.count(u'\n'));
    }
    m_afterLine = m_pos;
}

QString TSqlScriptReader::Rest()
{
    fill(std::numeric_limits<qsizetype>::max() / 4);
    return m_script.mid(m_pos);
}

QStringList SplitSqlScript(const QString &script, TSqlDialect dialect)
{
    QStringList out;
    TSqlScriptReader reader(script, dialect);
    QString statement;
    const TSqlRules rules = TSqlRules::Of(dialect);
    while (reader.Next(statement, rules))
        out << statement;
    // A line the shell would refuse: the server is given the rest as it stands.
    const QString rest = reader.Rest().trimmed();
    if (!reader.Error().isEmpty() && !rest.isEmpty())
        out << rest;
    return out;
}
