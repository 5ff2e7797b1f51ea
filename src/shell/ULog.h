#pragma once
// The named loggers of the program ("Global", "cmdline"), reached only through here.
#include "shell/ULogger.h"

#include <QString>

class TLogAppender;

class TLog {
public:
    // The logger of that name (case-insensitive), created on first use.
    static TLogger *GetLogger(const QString &name);
    static TLogger *GlobalLogger() { return GetLogger(QStringLiteral("Global")); }
    // Takes the appender off every logger (called when an appender is freed).
    static void DetachAppender(TLogAppender *appender);
};
