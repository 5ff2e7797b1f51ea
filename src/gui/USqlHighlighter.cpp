/*
 * Colours SQL one line at a time. Tokenize splits a line into spans of comments, strings, quoted
 * names, numbers, reserved words and symbols, starting from what the previous line left open, and
 * returns what this line leaves open. highlightBlock maps the spans to the formats set up in the
 * constructor and stores that state as the block state, which QSyntaxHighlighter hands to the next
 * line. TokenAt reruns Tokenize on one block with the state stored on the block before.
 */
#include "gui/USqlHighlighter.h"

#include <QSet>
#include <QTextBlock>

namespace {

const QSet<QString> &reservedWords()
{
    // Built once, on first use, and shared by every highlighter. The entries are lower case to
    // match the lowering in IsReservedWord.
    static const QSet<QString> words = [] {
        QSet<QString> w;
        for (const char *k : {"add",
                              "all",
                              "alter",
                              "and",
                              "any",
                              "as",
                              "asc",
                              "auto_increment",
                              "autoincrement",
                              "begin",
                              "between",
                              "by",
                              "cascade",
                              "case",
                              "cast",
                              "check",
                              "collate",
                              "column",
                              "commit",
                              "constraint",
                              "create",
                              "cross",
                              "current_timestamp",
                              "database",
                              "declare",
                              "default",
                              "delete",
                              "desc",
                              "distinct",
                              "drop",
                              "else",
                              "end",
                              "except",
                              "exec",
                              "execute",
                              "exists",
                              "foreign",
                              "from",
                              "full",
                              "function",
                              "generated",
                              "grant",
                              "group",
                              "having",
                              "identity",
                              "if",
                              "in",
                              "index",
                              "inner",
                              "insert",
                              "intersect",
                              "into",
                              "is",
                              "join",
                              "key",
                              "left",
                              "like",
                              "limit",
                              "not",
                              "null",
                              "offset",
                              "on",
                              "or",
                              "order",
                              "outer",
                              "primary",
                              "procedure",
                              "references",
                              "replace",
                              "returning",
                              "revoke",
                              "right",
                              "rollback",
                              "schema",
                              "select",
                              "set",
                              "table",
                              "then",
                              "top",
                              "transaction",
                              "trigger",
                              "truncate",
                              "union",
                              "unique",
                              "update",
                              "using",
                              "values",
                              "view",
                              "when",
                              "where",
                              "with"})
            w.insert(QString::fromLatin1(k));
        return w;
    }();
    return words;
}

bool isWordStart(QChar c)
{
    return c.isLetter() || c == u'_';
}
bool isWordChar(QChar c)
{
    // Digits and '$' may continue a word but not start one, so 12abc reads as the number 12
    // followed by the word abc.
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// The end of a quoted text that opened before from (its closing quote), or -1
// when it runs past the line; a doubled quote stays inside, except in [names].
int closingQuote(const QString &text, int from, QChar close)
{
    const int n = int(text.size());
    for (int j = from; j < n; ++j) {
        if (text.at(j) != close)
            continue;
        // A doubled quote is an escaped one: in 'it''s' the scan skips the pair and returns the
        // last quote. Brackets have no such escape, so ]] ends a name at the first ].
        if (close != u']' && j + 1 < n && text.at(j + 1) == close) {
            ++j;
            continue;
        }
        return j;
    }
    return -1;
}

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

bool TSqlHighlighter::IsReservedWord(const QString &word)
{
    return reservedWords().contains(word.toLower());
}

QList<TSqlHighlighter::TSpan> TSqlHighlighter::Tokenize(const QString &text, TState &state)
{
    QList<TSpan> spans;
    const int n = int(text.size());
    int i = 0;
    // A comment or string left open by the line before continues from column 0 up to its closer.
    // With no closer, the whole line is that token and the state stays open.
    if (state == InBlockComment || state == InString) {
        const int end = state == InBlockComment ? int(text.indexOf(QLatin1String("*/"))) : closingQuote(text, 0, u'\'');
        const TToken token = state == InBlockComment ? TToken::Comment : TToken::String;
        if (end < 0) {
            spans.append({0, n, token});
            return spans;
        }
        // The resumed token ends just past its closer. For a string carried into x' + 1,
        // closingQuote gives 1, so the span covers columns 0..1 and scanning resumes at 2.
        i = end + (state == InBlockComment ? 2 : 1);
        spans.append({0, i, token});
    }
    state = Plain;
    while (i < n) {
        const QChar c = text.at(i);
        // A -- comment runs to the end of the line and never carries over.
        if (c == u'-' && i + 1 < n && text.at(i + 1) == u'-') {
            spans.append({i, n - i, TToken::Comment});
            break;
        }
        if (c == u'/' && i + 1 < n && text.at(i + 1) == u'*') {
            const int end = int(text.indexOf(QLatin1String("*/"), i + 2));
            if (end < 0) {
                spans.append({i, n - i, TToken::Comment});
                state = InBlockComment;
                break;
            }
            spans.append({i, end + 2 - i, TToken::Comment});
            i = end + 2;
        } else if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
            const int end = closingQuote(text, i + 1, c == u'[' ? QChar(u']') : c);
            // Only single quotes make strings. Double quotes, backticks and brackets quote names,
            // which keep the plain colour, and only an unclosed string carries to the next line.
            const TToken token = c == u'\'' ? TToken::String : TToken::Identifier;
            if (end < 0) {
                spans.append({i, n - i, token});
                if (c == u'\'')
                    state = InString;
                break;
            }
            spans.append({i, end + 1 - i, token});
            i = end + 1;
        } else if (c.isDigit()) {
            int j = i;
            // Dots are taken along, so 3.14 and even 1.2.3 are each one number. A leading dot is a
            // symbol, so .5 gives a symbol and then the number 5.
            while (j < n && (text.at(j).isDigit() || text.at(j) == u'.'))
                ++j;
            spans.append({i, j - i, TToken::Number});
            i = j;
        } else if (isWordStart(c)) {
            int j = i;
            while (j < n && isWordChar(text.at(j)))
                ++j;
            // Words that are not reserved get no span and keep the plain colour.
            if (IsReservedWord(text.mid(i, j - i)))
                spans.append({i, j - i, TToken::Keyword});
            i = j;
        } else if (QStringView(u"(),;=<>+-*/.%|!").contains(c)) {
            spans.append({i, 1, TToken::Symbol});
            ++i;
        } else {
            ++i;
        }
    }
    return spans;
}

void TSqlHighlighter::highlightBlock(const QString &text)
{
    // previousBlockState is -1 for the first block or one not yet highlighted. Any value other
    // than the two open states starts plain.
    const int carried = previousBlockState();
    TState state = carried == InBlockComment || carried == InString ? TState(carried) : Plain;
    for (const TSpan &span : Tokenize(text, state)) {
        switch (span.token) {
        case TToken::Keyword: setFormat(span.start, span.length, m_reserved); break;
        case TToken::String: setFormat(span.start, span.length, m_string); break;
        case TToken::Number: setFormat(span.start, span.length, m_number); break;
        case TToken::Comment: setFormat(span.start, span.length, m_comment); break;
        case TToken::Symbol: setFormat(span.start, span.length, m_symbol); break;
        case TToken::Identifier:
        case TToken::None: break;
        }
    }
    // When this value changes, QSyntaxHighlighter goes on to highlight the next block. That is how
    // opening or closing a block comment recolours the lines below.
    setCurrentBlockState(state);
}

TSqlHighlighter::TToken TSqlHighlighter::TokenAt(const QTextBlock &block, int position) const
{
    // The previous block's userState is the value highlightBlock stored there, so this sees the
    // same carried state as the colouring. A first block has no previous block and starts plain.
    const int carried = block.previous().isValid() ? block.previous().userState() : -1;
    TState state = carried == InBlockComment || carried == InString ? TState(carried) : Plain;
    // Spans are half-open, so a position at a span's end belongs to the next span or to None.
    // Quoted names are reported as Identifier although they are not coloured.
    for (const TSpan &span : Tokenize(block.text(), state))
        if (position >= span.start && position < span.start + span.length)
            return span.token;
    return TToken::None;
}
