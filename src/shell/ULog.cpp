#include "shell/ULog.h"
#include "platform/URttiUtil.h"
#include "platform/dbf/DbfEngine.h"
#include "shell/ULogAppender.h"

#include <QList>
#include <QMutex>
#include <QPair>
#include <memory>

namespace {
struct LoggerList {
    QMutex lock;
    QList<QPair<QString, std::shared_ptr<TLogger>>> loggers; // owned, unsorted
};

// Made on first use, so appenders created in other units' initialisation find
// it, and never destroyed: appenders held by other units' statics are freed
// at exit in an order no unit controls, and each one detaches itself from the
// loggers then. A destroyed list would be read after its end.
LoggerList &loggerList()
{
    static LoggerList *const list = new LoggerList;
    return *list;
}

void logClassLookupError(const QString &text)
{
    TLog::GlobalLogger()->LogError(text);
}

// Class lookups that fail are logged on "Global".
[[maybe_unused]] const bool g_rttiLoggerSet = (TRttiUtil::SetErrorLogger(&logClassLookupError), true);

void logDbfWarning(const QString &text)
{
    TLog::GlobalLogger()->LogAt(2, text);
    // A command-line run's own log says which files of its folder are no tables.
    TLog::GetLogger(QStringLiteral("cmdline"))->LogAt(2, text);
}

// So do the DBF engine's warnings.
[[maybe_unused]] const bool g_dbfLoggerSet = (dbf::DbfEngine::setWarningLogger(&logDbfWarning), true);
}

TLogger *TLog::GetLogger(const QString &name)
{
    LoggerList &list = loggerList();
    QMutexLocker locker(&list.lock);
    for (const auto &entry : list.loggers)
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return entry.second.get();
    list.loggers.append({name, std::make_shared<TLogger>()});
    return list.loggers.last().second.get();
}

void TLog::DetachAppender(TLogAppender *appender)
{
    LoggerList &list = loggerList();
    QMutexLocker locker(&list.lock);
    for (const auto &entry : list.loggers)
        entry.second->RemoveAppender(appender);
}
