#include "shell/ULogger.h"
#include "shell/ULogAppender.h"

void TLogger::AddAppender(TLogAppender *appender)
{
    Appenders.append(appender);
}

void TLogger::RemoveAppender(TLogAppender *appender)
{
    Appenders.removeAll(appender);
}

void TLogger::LogAt(quint8 level, const QString &text)
{
    // A copy, so an appender that detaches itself cannot disturb the walk.
    const QList<TLogAppender *> appenders = Appenders;
    QString line; // formatted once, for the first appender that takes it
    for (TLogAppender *appender : appenders) {
        if (level < appender->Level)
            continue;
        if (line.isNull())
            line = FormatLogText(level, text);
        appender->Append(line);
    }
}

QString TLogger::FormatLogText(quint8 level, const QString &text)
{
    switch (level) {
    case 4: return QStringLiteral("[fatal]\t") + text;
    case 3: return QStringLiteral("[error]\t") + text;
    case 2: return QStringLiteral("[warn]\t") + text;
    case 1: return QStringLiteral("[info]\t") + text;
    default: return QStringLiteral("[debug]\t") + text;
    }
}
