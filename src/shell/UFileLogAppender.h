#pragma once
// Log lines appended to a text file, and the one writer of time-stamped file lines.
#include "shell/ULogAppender.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

// "yyyy-mm-dd hh:mm:ss:zzz" with every ":" written as the locale's time separator.
QString FormatLogTimeStamp(const QDateTime &time, const QLocale &locale = QLocale::system());
// The time separator of the locale's short time format (":" when it has none).
QString LocaleTimeSeparator(const QLocale &locale);

// Appends "[<time stamp>] <text>" and CR LF to the file (created when missing)
// in the locale's 8-bit encoding, under one process-wide lock; nothing for an
// empty file name. Raises EInOutError when the file cannot be opened or written.
void AppendLogLine(const QString &fileName, const QString &text);
void AppendLogLine(const QString &fileName, const QString &text, const QLocale &locale);

class TFileLogAppender : public TLogAppender {
public:
    TFileLogAppender() = default;
    // A new appender at level 0 for the file; the file is not opened here.
    static TFileLogAppender *CreateForFile(const QString &fileName);

    QString FileName; // empty: writes nothing
    QLocale Locale = QLocale::system();

    void Append(const QString &messageLine) override;
};
