#include "ui/fieldeditor/UShownText.h"

#include "gui/UTextSearch.h"

#include <QStringDecoder>
#include <array>
#include <cstring>

namespace {

// What QTextCursor::insertText takes as a paragraph break: CR LF, LF, CR,
// U+2029 and the two frame markers. Gives the break's length at i, 0 if none.
int BreakAt(const QString &text, qsizetype i)
{
    switch (text.at(i).unicode()) {
    case u'\r': return i + 1 < text.size() && text.at(i + 1) == u'\n' ? 2 : 1;
    case u'\n':
    case 0x2029:
    case 0xfdd0:
    case 0xfdd1: return 1;
    default: return 0;
    }
}

} // namespace

TLineEnds::TLineEnds(const QString &text) : m_text(text)
{
    // Counts of CR LF, LF, CR and the rest, to find the most used end.
    std::array<qsizetype, 4> counts{};
    std::array<qsizetype, 4> firstAt{-1, -1, -1, -1};
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size();) {
        const int length = BreakAt(text, i);
        if (length == 0) {
            ++i;
            continue;
        }
        m_lines.append({start, i - start, length});
        const int kind = length == 2 ? 0 : text.at(i) == u'\n' ? 1 : text.at(i) == u'\r' ? 2 : 3;
        if (counts[kind]++ == 0)
            firstAt[kind] = i;
        i += length;
        start = i;
    }
    m_lines.append({start, text.size() - start, 0});
    int best = -1;
    for (int k = 0; k < 4; ++k)
        if (counts[k] > 0 && (best < 0 || counts[k] > counts[best]))
            best = k;
    if (best < 0)
        m_commonEnd = QStringLiteral("\n");
    else
        m_commonEnd = text.mid(firstAt[best], best == 0 ? 2 : 1);
}

QString TLineEnds::Restore(const QString &editedRaw) const
{
    QVector<QStringView> edited;
    {
        qsizetype start = 0;
        for (qsizetype i = editedRaw.indexOf(QChar::ParagraphSeparator); i >= 0;
             i = editedRaw.indexOf(QChar::ParagraphSeparator, start)) {
            edited.append(QStringView(editedRaw).mid(start, i - start));
            start = i + 1;
        }
        edited.append(QStringView(editedRaw).mid(start));
    }
    const auto line = [this](qsizetype i) { return QStringView(m_text).mid(m_lines[i].start, m_lines[i].length); };
    const qsizetype n = m_lines.size();
    const qsizetype m = edited.size();
    qsizetype prefix = 0;
    while (prefix < n && prefix < m && line(prefix) == edited[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < qMin(n, m) - prefix && line(n - 1 - suffix) == edited[m - 1 - suffix])
        ++suffix;

    QString result;
    result.reserve(editedRaw.size() + (m - 1) * m_commonEnd.size());
    for (qsizetype i = 0; i < m; ++i) {
        result += edited[i];
        if (i == m - 1)
            break;
        // Changed lines between take the end of the line at their place, when
        // the value had one there.
        const qsizetype from = i < prefix ? i : i >= m - suffix ? n - m + i : i < n - suffix ? i : -1;
        if (from >= 0 && m_lines[from].endLength > 0)
            result += QStringView(m_text).mid(m_lines[from].start + m_lines[from].length, m_lines[from].endLength);
        else
            result += m_commonEnd;
    }
    return result;
}

namespace {

// Where lines longer than maxLine characters are broken: a break goes
// before each. A surrogate pair is one character, never broken.
QList<qsizetype> LineBreaks(QStringView text, qsizetype maxLine)
{
    QList<qsizetype> at;
    qsizetype chars = 0; // in the line so far
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator) {
            chars = 0;
            continue;
        }
        if (c.isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate())
            continue;
        if (chars == maxLine) {
            at << i;
            chars = 0;
        }
        ++chars;
    }
    return at;
}

} // namespace

TBoundText BoundText(QStringView text, qsizetype maxChars, qsizetype maxLine)
{
    TBoundText bound;
    bound.cut = text.size() > maxChars;
    qsizetype n = qMin(text.size(), maxChars);
    if (bound.cut && n > 0 && text[n - 1].isHighSurrogate())
        --n; // the cut leaves a character whole
    const QStringView shown = text.first(n);
    const QList<qsizetype> breaks = LineBreaks(shown, maxLine);
    bound.broken = !breaks.isEmpty();
    bound.text.reserve(shown.size() + breaks.size());
    qsizetype copied = 0;
    for (const qsizetype at : breaks) {
        bound.text += shown.mid(copied, at - copied);
        bound.text += u'\n';
        copied = at;
    }
    bound.text += shown.mid(copied);
    for (qsizetype k = 0; k < breaks.size(); ++k)
        bound.breaks << breaks[k] + k;
    return bound;
}

TBoundText BoundText(const QByteArray &bytes, QStringConverter::Encoding encoding, QStringConverter::Flags flags,
                     qsizetype maxChars, qsizetype maxLine)
{
    // A byte gives at most one UTF-16 unit in the encodings used here, so
    // maxChars bytes decode to at most maxChars characters. They are decoded
    // into room for the line breaks too, and broken in place: the shown text
    // is held once, not twice, while it is made.
    const QByteArrayView shown = QByteArrayView(bytes).first(qMin(bytes.size(), maxChars));
    TBoundText bound;
    bound.text.resize(shown.size() + shown.size() / qMax<qsizetype>(1, maxLine) + 1);
    QStringDecoder decoder(encoding, flags);
    const qsizetype n = decoder.appendToBuffer(bound.text.data(), shown) - bound.text.constData();
    const QList<qsizetype> breaks = LineBreaks(QStringView(bound.text).first(n), maxLine);
    bound.text.resize(n + breaks.size()); // within the room made: no new block
    char16_t *d = reinterpret_cast<char16_t *>(bound.text.data());
    qsizetype src = n, dst = n + breaks.size();
    for (qsizetype k = breaks.size() - 1; k >= 0; --k) {
        const qsizetype length = src - breaks[k];
        src -= length;
        dst -= length;
        std::memmove(d + dst, d + src, size_t(length) * sizeof(char16_t));
        d[--dst] = u'\n';
    }
    bound.broken = !breaks.isEmpty();
    bound.cut = bytes.size() > maxChars;
    for (qsizetype k = 0; k < breaks.size(); ++k)
        bound.breaks << breaks[k] + k;
    return bound;
}

QList<qsizetype> TBoundText::BreaksInDocument() const
{
    QList<qsizetype> at;
    at.reserve(breaks.size());
    qsizetype pairs = 0; // CR LF pairs before i, each one character fewer in the document
    qsizetype i = 0;
    for (const qsizetype b : breaks) {
        for (; i < b; ++i)
            if (text.at(i) == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++pairs;
        at << b - pairs;
    }
    return at;
}

bool FoundPastShown(QStringView text, qsizetype shown, const QString &needle, QTextDocument::FindFlags flags)
{
    // From where a match reaching past the shown part can start, one
    // character earlier for the whole-word test.
    const qsizetype start = qMax<qsizetype>(0, shown - needle.size() - 1);
    TPastMatcher matcher(needle, flags, shown - start);
    constexpr qsizetype piece = 1 << 20;
    for (qsizetype at = start; at < text.size(); at += piece)
        if (matcher.Feed(text.mid(at, piece), at + piece >= text.size()))
            return true;
    return false;
}

bool FoundPastShown(const QByteArray &bytes, qsizetype shown, QStringConverter::Encoding encoding,
                    const QString &needle, QTextDocument::FindFlags flags)
{
    if (shown >= bytes.size())
        return false;
    // Bytes enough before the cut for the characters a match past it can
    // start with, begun on a character's first byte.
    qsizetype start = qMax<qsizetype>(0, shown - 4 * (needle.size() + 1));
    if (encoding == QStringConverter::Utf8)
        while (start < shown && (uchar(bytes.at(start)) & 0xC0) == 0x80)
            ++start;
    QStringDecoder decoder(encoding);
    const QString before = decoder.decode(QByteArrayView(bytes).sliced(start, shown - start));
    TPastMatcher matcher(needle, flags, before.size());
    if (matcher.Feed(before, false))
        return true;
    constexpr qsizetype piece = 1 << 20;
    for (qsizetype at = shown; at < bytes.size(); at += piece) {
        const bool last = at + piece >= bytes.size();
        QString decoded = decoder.decode(QByteArrayView(bytes).sliced(at, qMin(piece, bytes.size() - at)));
        if (last)
            decoded += decoder.decode(QByteArrayView()); // what an unfinished sequence at the end gives
        if (matcher.Feed(decoded, last))
            return true;
    }
    return false;
}
