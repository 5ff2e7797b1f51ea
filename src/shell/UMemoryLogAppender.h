#pragma once
// Log lines kept in memory, cut back to a character limit every 1,001 appends.
#include "shell/ULogAppender.h"

#include <QLocale>
#include <QStringList>

class TMemoryLogAppender : public TLogAppender {
public:
    TMemoryLogAppender() = default;

    qint32 AppendCount = 0; // appends since the last size check
    QStringList Lines;      // "<time stamp>\t<message line>"
    qint32 MaxChars = 0;    // 0: no limit
    QLocale Locale = QLocale::system();

    void Append(const QString &messageLine) override;
    void TrimToLimit();
    // The kept lines, each followed by CR LF.
    QString GetText() const;
    // Removes all lines; the append counter runs on.
    void Clear() { Lines.clear(); }
};
