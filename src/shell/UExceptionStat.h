#pragma once
// The errors logged during the interactive run: an error-level memory log on
// "Global" that exists only between BeginCapture and EndCapture.
#include <QString>

class TMemoryLogAppender;

class TExceptionStat {
public:
    static constexpr int ErrorLogMaxChars = 1024;
    static TMemoryLogAppender *ErrorMemoryLog();
    static void BeginCapture();
    static void EndCapture();
    // The error memory log exists and holds text.
    static bool HasErrors();
    static void ClearErrors();
    // When errors were logged: the error report for the message, then ClearErrors.
    static void ReportIfErrors(const QString &message);
};
