/*
 * Colours SQL one text block at a time with a hand-written scanner. highlightBlock walks the line
 * from left to right and picks the token kind from its first character. At the end of the line,
 * the block state records whether a block comment or a string is still open, so the next block
 * resumes inside it. Reserved words are matched case-insensitively against a fixed lower-case set
 * built once.
 */
#include "platform/gui/USqlHighlighter.h"

#include <QSet>

namespace {
// These are the values saved with setCurrentBlockState. previousBlockState() is -1 for the first
// block, which matches none of them and so reads as plain.
enum State { Plain = 0, InBlockComment = 1, InString = 2 };

const QSet<QString> &reservedWords()
{
    static const QSet<QString> words = [] {
        QSet<QString> w;
        for (const char *k : {"add", "all", "alter", "and", "as", "asc", "autoincrement", "auto_increment", "begin",
                              "between", "by", "cascade", "case", "check", "collate", "column", "commit", "constraint",
                              "create", "cross", "current_timestamp", "database", "default", "delete", "desc",
                              "distinct", "drop", "else", "end", "exists", "foreign", "from", "full", "generated",
                              "grant", "group", "having", "identity", "if", "in", "index", "inner", "insert", "into",
                              "is", "join", "key", "left", "like", "limit", "not", "null", "on", "or", "order",
                              "outer", "primary", "references", "right", "rollback", "schema", "select", "set",
                              "table", "then", "union", "unique", "update", "values", "view", "when", "where", "with"})
            w.insert(QString::fromLatin1(k));
        return w;
    }();
    return words;
}

bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }
}

TSqlHighlighter::TSqlHighlighter(QTextDocument *document) : QSyntaxHighlighter(document)
{
    m_comment.setForeground(QColor(0x80, 0x80, 0x00));
    m_comment.setFontItalic(true);
    m_number.setForeground(QColor(0x00, 0x00, 0x80));
    m_string.setForeground(QColor(0x80, 0x00, 0x80));
    m_symbol.setForeground(QColor(0x00, 0x00, 0xFF));
    m_reserved.setFontWeight(QFont::Bold);
}

bool TSqlHighlighter::IsReservedWord(const QString &word) { return reservedWords().contains(word.toLower()); }

void TSqlHighlighter::highlightBlock(const QString &text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    // The state is reset first because only the early returns that leave something open overwrite
    // it.
    setCurrentBlockState(Plain);
    const int carried = previousBlockState();
    if (carried == InBlockComment || carried == InString) {
        const QString close = carried == InBlockComment ? QStringLiteral("*/") : QStringLiteral("'");
        const qsizetype end = text.indexOf(close);
        if (end < 0) {
            setFormat(0, int(n), carried == InBlockComment ? m_comment : m_string);
            setCurrentBlockState(carried);
            return;
        }
        // Scanning resumes just after the closer. For example, a carried InString with the text
        // "abc' x" gives end 3 and i 4, so columns 0 to 3 take the string format.
        i = end + close.size();
        setFormat(0, int(i), carried == InBlockComment ? m_comment : m_string);
    }
    while (i < n) {
        const QChar c = text[i];
        // A line comment colours the rest of the line and never carries over.
        if (c == QLatin1Char('-') && i + 1 < n && text[i + 1] == QLatin1Char('-')) {
            setFormat(int(i), int(n - i), m_comment);
            return;
        }
        if (c == QLatin1Char('/') && i + 1 < n && text[i + 1] == QLatin1Char('*')) {
            const qsizetype end = text.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0) {
                setFormat(int(i), int(n - i), m_comment);
                setCurrentBlockState(InBlockComment);
                return;
            }
            setFormat(int(i), int(end + 2 - i), m_comment);
            i = end + 2;
        } else if (c == QLatin1Char('\'')) {
            qsizetype j = i + 1;
            // The loop stops at a quote not followed by another. A doubled quote is an escape and
            // is skipped as a pair. For 'it''s', j steps over the pair at 3 and stops at 6, so 7
            // characters are coloured.
            while (j < n && !(text[j] == QLatin1Char('\'') && !(j + 1 < n && text[j + 1] == QLatin1Char('\''))))
                j += text[j] == QLatin1Char('\'') ? 2 : 1;
            // Running off the end leaves the string open for the next line.
            if (j >= n) {
                setFormat(int(i), int(n - i), m_string);
                setCurrentBlockState(InString);
                return;
            }
            setFormat(int(i), int(j + 1 - i), m_string);
            i = j + 1;
        } else if (c.isDigit()) {
            qsizetype j = i;
            // Dots are taken into the number, so 1.2.3 is coloured as one number.
            while (j < n && (text[j].isDigit() || text[j] == QLatin1Char('.')))
                ++j;
            setFormat(int(i), int(j - i), m_number);
            i = j;
        } else if (isWordChar(c)) {
            qsizetype j = i;
            while (j < n && isWordChar(text[j]))
                ++j;
            // Non-reserved words keep the default format.
            if (IsReservedWord(text.mid(i, j - i)))
                setFormat(int(i), int(j - i), m_reserved);
            i = j;
        } else if (QStringLiteral("(),;=<>+-*/.%|!").contains(c)) {
            setFormat(int(i), 1, m_symbol);
            ++i;
        } else {
            // Inside a double-quoted name the scan still goes character by character, so a
            // reserved word in it is bolded.
            ++i; // blanks, quoted names
        }
    }
}
