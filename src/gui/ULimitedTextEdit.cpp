/*
 * Counts a text's code points and its longest line the way the editor breaks text, and uses these
 * counts to let a paste into TLimitedTextEdit through only while the result keeps within the
 * limits. insertFromMimeData asks PasteFits, which measures the paste together with the text
 * around the selection; a paste that does not fit goes to the large-paste handler or is refused
 * with a message. RawTextWithPaste builds the text the editor would hold after such a paste.
 */
#include "gui/ULimitedTextEdit.h"

#include "gui/UPromptService.h"

#include <QLocale>
#include <QMimeData>
#include <QTextBlock>

namespace {

// What the editor's paste takes as a paragraph break: CR LF, LF, CR, U+2029
// and the two frame markers. The break's length at i, 0 if none.
int BreakAt(QStringView text, qsizetype i)
{
    switch (text[i].unicode()) {
    case u'\r': return i + 1 < text.size() && text[i + 1] == u'\n' ? 2 : 1;
    case u'\n':
    case 0x2029:
    case 0xfdd0:
    case 0xfdd1: return 1;
    default: return 0;
    }
}

bool SecondHalf(QStringView text, qsizetype i)
{
    // A low surrogate right after a high one is the second half of a pair and is not counted
    // again: "a" followed by a character outside the BMP is three units but two code points.
    return i > 0 && text[i].isLowSurrogate() && text[i - 1].isHighSurrogate();
}

} // namespace

qsizetype CodePoints(QStringView text)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (!SecondHalf(text, i))
            ++n;
    return n;
}

qsizetype LongestLine(QStringView text)
{
    qsizetype longest = 0, line = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (const int length = BreakAt(text, i)) {
            // A CR LF break has length 2, so both units are stepped over: "ab\r\ncde" has lines of
            // 2 and 3 code points and gives 3.
            i += length - 1;
            line = 0;
        } else if (!SecondHalf(text, i)) {
            longest = qMax(longest, ++line);
        }
    }
    return longest;
}

TLimitedTextEdit::TLimitedTextEdit(QWidget *parent) : QPlainTextEdit(parent) {}

void TLimitedTextEdit::SetPasteLimits(qsizetype maxChars, qsizetype maxLine)
{
    m_maxChars = maxChars;
    m_maxLine = maxLine;
}

bool TLimitedTextEdit::PasteFits(const QString &pasted) const
{
    // A negative maximum, as before SetPasteLimits is called, means no limit.
    if (m_maxChars < 0)
        return true;
    // The size of the paste alone decides a large one, before the editor's text is read.
    const qsizetype pastedChars = CodePoints(pasted);
    if (pastedChars > m_maxChars)
        return false;
    const QTextCursor cursor = textCursor();
    const QString raw = document()->toRawText();
    const qsizetype start = cursor.selectionStart(), end = cursor.selectionEnd();
    // The selection is replaced, so only the text before its start and after its end is kept.
    const QStringView before = QStringView(raw).first(start), after = QStringView(raw).sliced(end);
    if (CodePoints(before) + pastedChars + CodePoints(after) > m_maxChars)
        return false;
    // The first pasted line joins the text before it on its line, the last one the text after.
    const qsizetype lineStart = before.lastIndexOf(QChar::ParagraphSeparator) + 1;
    qsizetype lineEnd = after.indexOf(QChar::ParagraphSeparator);
    if (lineEnd < 0)
        lineEnd = after.size();
    // For example "abc" before the cursor, "de\nf" pasted and "gh" after give "abcde\nfgh", whose
    // longest line is 5.
    return LongestLine(before.sliced(lineStart).toString() + pasted + after.first(lineEnd).toString()) <= m_maxLine;
}

QString TLimitedTextEdit::RawTextWithPaste(const QString &pasted) const
{
    const QTextCursor cursor = textCursor();
    const QString raw = document()->toRawText();
    QString text;
    text.reserve(raw.size() + pasted.size());
    text += QStringView(raw).first(cursor.selectionStart());
    const QStringView p(pasted);
    for (qsizetype i = 0; i < p.size(); ++i) {
        // Each break, CR LF counted once, becomes one U+2029, the separator toRawText uses.
        if (const int length = BreakAt(p, i)) {
            text += QChar::ParagraphSeparator;
            i += length - 1;
        } else {
            text += p[i];
        }
    }
    text += QStringView(raw).sliced(cursor.selectionEnd());
    return text;
}

void TLimitedTextEdit::insertFromMimeData(const QMimeData *source)
{
    // Without text, or without limits, the editor's own paste runs unchecked.
    if (!source || !source->hasText() || m_maxChars < 0) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    const QString pasted = source->text();
    if (PasteFits(pasted)) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    if (m_largePaste) {
        m_largePaste(pasted);
        return;
    }
    // Numbers in the message are grouped for the user's locale.
    const QLocale locale;
    Prompt()->Message(
        this, TPromptKind::Warning, QStringLiteral("Quorvane"),
        QStringLiteral("The text to paste (%1 characters) is too large for this editor: it takes at "
                       "most %2 characters, in lines of at most %3. Nothing was pasted.")
            .arg(locale.toString(CodePoints(pasted)), locale.toString(m_maxChars), locale.toString(m_maxLine)));
}
