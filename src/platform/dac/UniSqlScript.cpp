// Statement boundaries of a script, read as each database's own shell reads
// them (psql, sqlite3, the mariadb client).
#include "platform/dac/UniSqlText.h"

#include <sqlite3.h>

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

bool usesSeparatorLines(TSqlDialect dialect)
{
    return dialect != TSqlDialect::PostgreSQL && dialect != TSqlDialect::MySQL;
}

} // namespace

TSqlScriptReader::TSqlScriptReader(const QString &script, TSqlDialect dialect) : m_script(script), m_dialect(dialect) {}

// The mariadb client's DELIMITER command: its first word is the new
// terminator (in quotes it may hold blanks); what follows is not read.
bool TSqlScriptReader::takeDelimiterLine(qsizetype eol)
{
    const QStringView line = QStringView(m_script).mid(m_pos, eol - m_pos);
    qsizetype i = 0;
    while (i < line.size() && line.at(i).isSpace())
        ++i;
    static const QString word = QStringLiteral("delimiter");
    // The client's first word of a line ends at a blank or a tab.
    if (line.mid(i, word.size()).compare(word, Qt::CaseInsensitive) != 0
        || (i + word.size() < line.size() && line.at(i + word.size()) != u' ' && line.at(i + word.size()) != u'\t'
            && line.mid(i + word.size()) != u"\r"))
        return false;
    i += word.size();
    while (i < line.size() && line.at(i).isSpace())
        ++i;
    QString delimiter;
    if (i < line.size() && (line.at(i) == u'\'' || line.at(i) == u'"' || line.at(i) == u'`')) {
        const QChar quote = line.at(i);
        const qsizetype close = line.indexOf(quote, i + 1);
        delimiter = line.mid(i + 1, close < 0 ? -1 : close - i - 1).toString();
    } else {
        qsizetype j = i;
        while (j < line.size() && !line.at(j).isSpace())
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
    if (pos < m_lineAt) {
        m_lineAt = 0;
        m_lineNo = 1;
    }
    m_lineNo += int(QStringView(m_script).mid(m_lineAt, pos - m_lineAt).count(u'\n'));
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
    const qsizetype n = s.size();
    const bool pg = m_dialect == TSqlDialect::PostgreSQL, sqlite = m_dialect == TSqlDialect::SQLite;
    const Qt::CaseSensitivity delimiterCase = m_dialect == TSqlDialect::MySQL ? Qt::CaseInsensitive : Qt::CaseSensitive;
    while (m_pos < n) {
        qsizetype start = m_pos;
        PsqlState psql;
        BlockState blocks;
        bool blank = true; // nothing but blanks and comments so far
        qsizetype i = m_pos, end = -1, next = -1;
        bool lineStart = i == 0 || s.at(i - 1) == u'\n';
        while (i < n && end < 0) {
            if (lineStart && !pg) {
                lineStart = false;
                qsizetype eol = s.indexOf(u'\n', i);
                if (eol < 0)
                    eol = n;
                if (usesSeparatorLines(m_dialect) && isSeparatorLine(QStringView(s).mid(i, eol - i))
                    && (!sqlite || sqliteComplete(s.mid(start, i - start) + u';'))) {
                    end = i;
                    next = eol < n ? eol + 1 : n;
                    break;
                }
                if (m_dialect == TSqlDialect::MySQL && blank) {
                    m_pos = i;
                    if (takeDelimiterLine(eol)) {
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
                    const QStringView command = QStringView(s).mid(i, j - i);
                    if (blank && (command == u"\\restrict" || command == u"\\unrestrict")) {
                        // pg_dump's guard against meta-commands in its data: none run here anyway.
                        const qsizetype eol = s.indexOf(u'\n', j);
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
            if (QStringView(s).mid(i).startsWith(m_delimiter, delimiterCase)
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
                       && !QStringView(s).mid(j).startsWith(m_delimiter, delimiterCase))
                    ++j;
                blocks.word(s.mid(i, j - i).toUpper());
                i = j;
                continue;
            }
            blocks.prevWord.clear();
            ++i;
        }
        if (end < 0)
            end = next = n;
        m_pos = next;
        if (blank)
            continue;
        const qsizetype nl = s.indexOf(u'\n', next);
        m_afterLine = nl < 0 ? n : nl + 1;
        const QStringView text = QStringView(s).mid(start, end - start);
        qsizetype first = start;
        while (first < end && s.at(first).isSpace())
            ++first;
        m_statementLine = lineOf(first);
        statement = text.trimmed().toString();
        return true;
    }
    return false;
}

QStringView TSqlScriptReader::TakeCopyData()
{
    const QString &s = m_script;
    const qsizetype n = s.size(), from = qMax(m_afterLine, m_pos);
    qsizetype dataEnd = n, resume = n, line = from;
    while (line < n) {
        const qsizetype nl = s.indexOf(u'\n', line);
        const qsizetype eol = nl < 0 ? n : nl;
        const QStringView text = QStringView(s).mid(line, eol - line);
        if (text == u"\\." || text == u"\\.\r") {
            dataEnd = line;
            resume = nl < 0 ? n : nl + 1;
            break;
        }
        line = nl < 0 ? n : nl + 1;
    }
    const bool restOfLineBlank = QStringView(s).mid(m_pos, from - m_pos).trimmed().isEmpty();
    if (restOfLineBlank) {
        m_pos = resume;
        return QStringView(s).mid(from, dataEnd - from);
    }
    // Text after the COPY on its own line is read after the data, as psql does.
    m_copyHold = s.mid(from, dataEnd - from);
    m_script.remove(from, resume - from);
    return m_copyHold;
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
    const QString rest = reader.Rest().trimmed().toString();
    if (!reader.Error().isEmpty() && !rest.isEmpty())
        out << rest;
    return out;
}
