/*
 * Colours SQL block by block. highlightBlock scans each line and hands every token it recognises
 * to mark(), which maps the token kind to one of five formats. The block state records whether a
 * block comment or a single-quoted string runs into the next line. TokenAt reads back the formats
 * laid out for a block and compares each with those same five members, so it answers from what was
 * painted. Keywords are matched case-insensitively against a lower-case set built once.
 */
#include "platform/gui/USqlSyntaxHighlighter.h"

#include <QSet>
#include <QTextBlock>
#include <QTextLayout>

namespace {

const QSet<QString> &Keywords()
{
    static const QSet<QString> words = [] {
        const char *list[] = {
            "add", "all", "alter", "and", "any", "as", "asc", "begin", "between", "by", "case", "cast",
            "check", "column", "commit", "constraint", "create", "cross", "database", "declare", "default",
            "delete", "desc", "distinct", "drop", "else", "end", "except", "exec", "execute", "exists",
            "foreign", "from", "full", "function", "grant", "group", "having", "if", "in", "index", "inner",
            "insert", "intersect", "into", "is", "join", "key", "left", "like", "limit", "not", "null",
            "offset", "on", "or", "order", "outer", "primary", "procedure", "references", "replace",
            "returning", "revoke", "right", "rollback", "select", "set", "table", "then", "top",
            "transaction", "trigger", "truncate", "union", "unique", "update", "using", "values", "view",
            "when", "where", "with"};
        QSet<QString> set;
        for (const char *w : list)
            set.insert(QString::fromLatin1(w));
        return set;
    }();
    return words;
}

} // namespace

TSqlSyntaxHighlighter::TSqlSyntaxHighlighter(QTextDocument *document) : QSyntaxHighlighter(document)
{
    m_keyword.setForeground(QColor(0, 0, 128));
    m_keyword.setFontWeight(QFont::Bold);
    m_string.setForeground(QColor(0, 0, 255));
    m_identifier.setForeground(QColor(128, 0, 128));
    m_number.setForeground(QColor(0, 128, 0));
    m_comment.setForeground(QColor(0, 128, 128));
    m_comment.setFontItalic(true);
}

void TSqlSyntaxHighlighter::mark(int start, int length, TToken token)
{
    switch (token) {
    case TToken::Keyword: setFormat(start, length, m_keyword); break;
    case TToken::String: setFormat(start, length, m_string); break;
    case TToken::Identifier: setFormat(start, length, m_identifier); break;
    case TToken::Number: setFormat(start, length, m_number); break;
    case TToken::Comment: setFormat(start, length, m_comment); break;
    case TToken::None: break;
    }
}

void TSqlSyntaxHighlighter::highlightBlock(const QString &text)
{
    const int n = int(text.size());
    int i = 0;
    // A negative state, as for the first block, is treated as Normal.
    int state = previousBlockState() < 0 ? Normal : previousBlockState();
    // Continue what the line before left open.
    if (state == InComment || state == InString) {
        const QString close = state == InComment ? QStringLiteral("*/") : QStringLiteral("'");
        int end = int(text.indexOf(close));
        // Inside a continued string a doubled quote is an escape, so the search goes on past each
        // pair. For example, "a''b' c" skips the pair at 1 and ends at 4, so 5 characters take the
        // string format.
        while (state == InString && end >= 0 && end + 1 < n && text.at(end + 1) == u'\'')
            end = int(text.indexOf(close, end + 2));
        if (end < 0) {
            mark(0, n, state == InComment ? TToken::Comment : TToken::String);
            setCurrentBlockState(state);
            return;
        }
        i = end + int(close.size());
        mark(0, i, state == InComment ? TToken::Comment : TToken::String);
    }
    // The state is cleared before the scan. Only an unclosed block comment or single-quoted string
    // found below sets it again, and that value is stored at the end.
    state = Normal;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == u'-' && i + 1 < n && text.at(i + 1) == u'-') {
            mark(i, n - i, TToken::Comment);
            // A line comment takes the rest of the line and stops the scan, leaving the state
            // Normal.
            break;
        }
        if (c == u'/' && i + 1 < n && text.at(i + 1) == u'*') {
            const int end = int(text.indexOf(QStringLiteral("*/"), i + 2));
            if (end < 0) {
                mark(i, n - i, TToken::Comment);
                state = InComment;
                break;
            }
            mark(i, end + 2 - i, TToken::Comment);
            i = end + 2;
            continue;
        }
        // Single quotes delimit strings, while double quotes, backticks and brackets delimit
        // identifiers. A bracket closes on ] and has no doubled-close escape.
        if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
            const QChar close = c == u'[' ? QChar(u']') : c;
            int j = i + 1;
            while (j < n) {
                if (text.at(j) == close) {
                    if (close != u']' && j + 1 < n && text.at(j + 1) == close) {
                        j += 2; // doubled quote
                        continue;
                    }
                    break;
                }
                ++j;
            }
            const TToken token = c == u'\'' ? TToken::String : TToken::Identifier;
            // An unclosed identifier is coloured to the end of the line but does not carry over.
            // Only an unclosed string sets InString.
            if (j >= n) {
                mark(i, n - i, token);
                if (c == u'\'')
                    state = InString;
                break;
            }
            mark(i, j + 1 - i, token);
            i = j + 1;
            continue;
        }
        if (c.isDigit()) {
            int j = i;
            // Dots are taken into the number, so 1.2.3 counts as one number.
            while (j < n && (text.at(j).isDigit() || text.at(j) == u'.'))
                ++j;
            mark(i, j - i, TToken::Number);
            i = j;
            continue;
        }
        // A word must start with a letter or underscore, but it may go on with digits and $.
        if (c.isLetter() || c == u'_') {
            int j = i;
            while (j < n && (text.at(j).isLetterOrNumber() || text.at(j) == u'_' || text.at(j) == u'$'))
                ++j;
            if (Keywords().contains(text.mid(i, j - i).toLower()))
                mark(i, j - i, TToken::Keyword);
            i = j;
            continue;
        }
        // Symbols, blanks and any other characters get no format.
        ++i;
    }
    setCurrentBlockState(state);
}

TSqlSyntaxHighlighter::TToken TSqlSyntaxHighlighter::TokenAt(const QTextBlock &block, int position) const
{
    // A block without a layout has no formats and yields None.
    const auto formats = block.layout() ? block.layout()->formats() : QList<QTextLayout::FormatRange>();
    for (const QTextLayout::FormatRange &r : formats) {
        if (position < r.start || position >= r.start + r.length)
            continue;
        // The first range covering the position whose format equals one of the five decides the
        // answer. Ranges with other formats are passed over.
        if (r.format == m_keyword)
            return TToken::Keyword;
        if (r.format == m_string)
            return TToken::String;
        if (r.format == m_identifier)
            return TToken::Identifier;
        if (r.format == m_number)
            return TToken::Number;
        if (r.format == m_comment)
            return TToken::Comment;
    }
    return TToken::None;
}
