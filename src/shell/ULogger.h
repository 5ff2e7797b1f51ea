#pragma once
// A named logger: hands each message to the appenders whose threshold its level reaches.
#include "platform/TObject.h"

#include <QList>
#include <QString>

class TLogAppender;

class TLogger : public TObject {
public:
    // Appenders in the order of adding; not owned.
    QList<TLogAppender *> Appenders;

    void AddAppender(TLogAppender *appender);
    void RemoveAppender(TLogAppender *appender);
    // An exception from an appender ends the loop and reaches the caller.
    void LogAt(quint8 level, const QString &text);
    void LogDebug(const QString &text) { LogAt(0, text); }
    void LogInfo(const QString &text) { LogAt(1, text); }
    void LogError(const QString &text) { LogAt(3, text); }
    // The level tag ("[error]\t", ...; "[debug]\t" for any unknown level) and the text.
    static QString FormatLogText(quint8 level, const QString &text);
};
