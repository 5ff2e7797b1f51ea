#pragma once
// A sink of log message lines with a level threshold.
#include "platform/TObject.h"

#include <QString>
#include <QtGlobal>

class TLogAppender : public TObject {
public:
    TLogAppender() = default;
    // A freed appender takes itself off every logger that lists it.
    ~TLogAppender() override;
    TLogAppender(const TLogAppender &) = delete;
    TLogAppender &operator=(const TLogAppender &) = delete;

    // A message reaches the appender when its level is at least this.
    quint8 Level = 0;

    virtual void Append(const QString &messageLine);

    void UseDebugLevel() { Level = 0; }
    void UseInfoLevel() { Level = 1; }
    void UseErrorLevel() { Level = 3; }
};
