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
// empty file name. Raises EInOutError when the file cannot be opened or written
// (a pipe that no program reads included: it is never waited for).
void AppendLogLine(const QString &fileName, const QString &text);
void AppendLogLine(const QString &fileName, const QString &text, const QLocale &locale);
// A log file that is no regular file (a pipe, a device) is opened now and
// kept open for the run, so a pipe that no program reads is refused before
// anything runs (EInOutError) rather than at the first line; nothing for a
// regular or missing file. A pipe or device log is never opened by waiting.
void OpenLogFile(const QString &fileName);

class TFileLogAppender : public TLogAppender {
public:
    TFileLogAppender() = default;
    // A new appender at level 0 for the file; the file is not opened here.
    static TFileLogAppender *CreateForFile(const QString &fileName);

    QString FileName; // empty: writes nothing
    QLocale Locale = QLocale::system();

    void Append(const QString &messageLine) override;
};
