#pragma once
// Text splitting and cutting shared by the whole program.
#include <QString>
#include <QStringList>

// Clears the list; trims blanks and control characters from both ends of the
// whole text (not of the pieces); adds each piece before a delimiter, then the
// rest. After each piece only the delimiter's first character is skipped.
void SplitText(const QString &text, const QString &delimiter, QStringList &list);
// Non-overlapping occurrences; 0 for an empty substring.
int CountOccurrences(const QString &subText, const QString &text);
// Text after / before the first occurrence of the separator; "" when it does not occur.
QString TextAfter(const QString &text, const QString &separator);
QString TextBefore(const QString &text, const QString &separator);
QString TextBetween(const QString &text, const QString &startSeparator, const QString &endSeparator);
QString RemoveLastChars(const QString &text, int count);
QString RemoveTrailingChar(const QString &text, QChar c);
// Trim as the settings code expects it: blanks and control characters (<= U+0020).
QString TrimControl(const QString &text);
