/*
 * Stores each line with a time stamp and trims Lines to MaxChars, counting each line as its length
 * plus two for the CR LF that GetText writes.
 */
#include "shell/UMemoryLogAppender.h"
#include "platform/UStrings.h"
#include "shell/UFileLogAppender.h"

#include <QDateTime>

void TMemoryLogAppender::Append(const QString &messageLine)
{
    Lines.append(FormatLogTimeStamp(QDateTime::currentDateTime(), Locale) + QLatin1Char('\t') + messageLine);
    TrimToLimit();
}

void TMemoryLogAppender::TrimToLimit()
{
    if (MaxChars == 0)
        return;
    // Length is checked only on every 1,001st append, so Lines can exceed MaxChars in between.
    if (AppendCount < 1000) {
        ++AppendCount;
        return;
    }
    AppendCount = 0;
    qsizetype length = 0;
    for (const QString &l : Lines)
        length += l.size() + 2;
    if (length <= MaxChars)
        return;
    const QString text = GetText();
    // The last MaxChars-6 characters go after "......": 1024 keeps 1018 characters, and the first
    // kept line may be partial.
    Lines = SplitTextLines(QStringLiteral("......") + text.right(qMax(0, MaxChars - 6)));
}

QString TMemoryLogAppender::GetText() const
{
    QString text;
    qsizetype length = 0;
    for (const QString &l : Lines)
        length += l.size() + 2;
    text.reserve(length);
    for (const QString &l : Lines) {
        text += l;
        text += QStringLiteral("\r\n");
    }
    return text;
}
