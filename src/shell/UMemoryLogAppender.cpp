#include "shell/UMemoryLogAppender.h"
#include "shell/UFileLogAppender.h"

#include <QDateTime>

namespace {
// Lines as a text list reads them: CR LF, CR or LF end a line; a final break adds no empty line.
QStringList splitTextLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines.append(text.mid(start, i - start));
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}
}

void TMemoryLogAppender::Append(const QString &messageLine)
{
    Lines.append(FormatLogTimeStamp(QDateTime::currentDateTime(), Locale) + QLatin1Char('\t') + messageLine);
    TrimToLimit();
}

void TMemoryLogAppender::TrimToLimit()
{
    if (MaxChars == 0)
        return;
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
    Lines = splitTextLines(QStringLiteral("......") + text.right(qMax(0, MaxChars - 6)));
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
