/*
 * Colours JSON one line at a time: highlightBlock walks the line left to right and picks a token
 * kind from its first character, using the formats the constructor sets up. A block comment still
 * open at a line's end sets the block state to kInComment, and the next line begins by finishing
 * that comment before anything else.
 */
#include "gui/UJsonHighlighter.h"

namespace {

constexpr int kInComment = 1;

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

bool isNumberChar(QChar c)
{
    return c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char('e') || c == QLatin1Char('E')
        || c == QLatin1Char('+') || c == QLatin1Char('-');
}

// End of the string opened at `open` (one past the closing quote, or the line's end).
int stringEnd(const QString &text, int open)
{
    const QChar quote = text.at(open);
    int i = open + 1;
    while (i < text.size()) {
        if (text.at(i) == QLatin1Char('\\'))
            i += 2;
        else if (text.at(i++) == quote)
            return i;
    }
    return int(text.size());
}

bool followedByColon(const QString &text, int from)
{
    // Only whitespace may stand between the string and a colon: in {"a" : 1} the "a" is a key,
    // while in ["a", 1] it is a string.
    for (int i = from; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char(':'))
            return true;
        if (!text.at(i).isSpace())
            return false;
    }
    return false;
}

} // namespace

TJsonHighlighter::TJsonHighlighter(QTextDocument *parent) : QSyntaxHighlighter(parent)
{
    m_formats[Key].setForeground(QColor(0, 0, 128));
    m_formats[Key].setFontWeight(QFont::Bold);
    m_formats[String].setForeground(QColor(0, 0, 255));
    m_formats[Number].setForeground(QColor(0, 128, 128));
    m_formats[Keyword].setForeground(QColor(128, 0, 128));
    m_formats[Keyword].setFontWeight(QFont::Bold);
    m_formats[Punctuation].setForeground(QColor(128, 0, 0));
    m_formats[Comment].setForeground(QColor(0, 128, 0));
    m_formats[Comment].setFontItalic(true);
}

void TJsonHighlighter::highlightBlock(const QString &text)
{
    int i = 0;
    const int n = int(text.size());
    // Reset first, so a line that no longer leaves a comment open stops carrying it on to the next
    // line.
    setCurrentBlockState(0);
    if (previousBlockState() == kInComment) {
        const int close = text.indexOf(QLatin1String("*/"));
        const int end = close < 0 ? n : close + 2;
        setFormat(0, end, m_formats[Comment]);
        if (close < 0) {
            setCurrentBlockState(kInComment);
            return;
        }
        i = end;
    }
    while (i < n) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int end = stringEnd(text, i);
            // The closing quote is inside the formatted range, and the scan resumes just after it.
            setFormat(i, end - i, m_formats[followedByColon(text, end) ? Key : String]);
            i = end;
        } else if (c == QLatin1Char('/') && i + 1 < n && text.at(i + 1) == QLatin1Char('/')) {
            setFormat(i, n - i, m_formats[Comment]);
            return;
        } else if (c == QLatin1Char('/') && i + 1 < n && text.at(i + 1) == QLatin1Char('*')) {
            const int close = text.indexOf(QLatin1String("*/"), i + 2);
            const int end = close < 0 ? n : close + 2;
            setFormat(i, end - i, m_formats[Comment]);
            if (close < 0)
                setCurrentBlockState(kInComment);
            i = end;
        } else if (c.isDigit() || (c == QLatin1Char('-') && i + 1 < n && text.at(i + 1).isDigit())) {
            int end = i + 1;
            while (end < n && isNumberChar(text.at(end)))
                ++end;
            setFormat(i, end - i, m_formats[Number]);
            i = end;
        } else if (isWordChar(c)) {
            int end = i + 1;
            while (end < n && isWordChar(text.at(end)))
                ++end;
            const QStringView word = QStringView(text).mid(i, end - i);
            if (word == QLatin1String("true") || word == QLatin1String("false") || word == QLatin1String("null"))
                setFormat(i, end - i, m_formats[Keyword]);
            i = end;
        } else {
            // Characters outside every other class are stepped over one at a time; only these six
            // get a format.
            if (QStringLiteral("{}[]:,").contains(c))
                setFormat(i, 1, m_formats[Punctuation]);
            ++i;
        }
    }
}
