/*
 * Small text helpers built on QString searching: each one finds positions with indexOf and cuts
 * with left, mid or remove. TrimControl also feeds SplitText, so the whole text is trimmed once
 * before it is split.
 */
#include "shell/UStringUtil.h"

QString TrimControl(const QString &text)
{
    qsizetype b = 0, e = text.size();
    // Both scans stop at the other index, so an all-blank text gives an empty string: for "  \t" b
    // reaches 3 and e stays 3, and mid(3, 0) is "".
    while (b < e && text.at(b).unicode() <= 0x20)
        ++b;
    while (e > b && text.at(e - 1).unicode() <= 0x20)
        --e;
    return text.mid(b, e - b);
}

void SplitText(const QString &text, const QString &delimiter, QStringList &list)
{
    list.clear();
    QString rest = TrimControl(text);
    if (!delimiter.isEmpty()) {
        qsizetype at;
        while ((at = rest.indexOf(delimiter)) >= 0) {
            list.append(rest.left(at));
            rest.remove(0, at + 1);
        }
    }
    list.append(rest);
}

int CountOccurrences(const QString &subText, const QString &text)
{
    if (subText.isEmpty())
        return 0;
    int count = 0;
    qsizetype from = 0, at;
    while ((at = text.indexOf(subText, from)) >= 0) {
        ++count;
        // Searching resumes after the whole match, so "aa" occurs once in "aaa", not twice.
        from = at + subText.size();
    }
    return count;
}

QString TextAfter(const QString &text, const QString &separator)
{
    const qsizetype at = text.indexOf(separator);
    return at < 0 ? QString() : text.mid(at + separator.size());
}

QString TextBefore(const QString &text, const QString &separator)
{
    const qsizetype at = text.indexOf(separator);
    return at < 0 ? QString() : text.left(at);
}

QString TextBetween(const QString &text, const QString &startSeparator, const QString &endSeparator)
{
    return TextBefore(TextAfter(text, startSeparator), endSeparator);
}

QString RemoveLastChars(const QString &text, int count)
{
    if (count <= 0)
        return text;
    // qMax keeps the length at 0 when count exceeds the size, so removing 5 characters from "abc"
    // gives an empty string instead of a negative cut.
    return text.left(qMax<qsizetype>(0, text.size() - count));
}

QString RemoveTrailingChar(const QString &text, QChar c)
{
    if (!text.isEmpty() && text.back() == c)
        return text.left(text.size() - 1);
    return text;
}
