/*
 * Keeps a conversion run's counts and timing and fires its events, each one only when a receiver
 * is bound.
 */
#include "lob/UConvertStatus.h"

#include <QElapsedTimer>

double TConvertStatus::TickCount()
{
    // The clock starts on the first call, so ticks count from then; nanoseconds divided by 1e6
    // give fractional milliseconds, so 2,500,000 ns is 2.5.
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return double(clock.nsecsElapsed()) / 1e6;
}

void TConvertStatus::Start()
{
    ProcessedCount = 0;
    ErrorCount = 0;
    Message.clear();
    ErrorLog.clear();
    StopSignal = 0;
    StartTick = TickCount();
    if (OnStart)
        OnStart(*this);
}

void TConvertStatus::Finish()
{
    if (OnFinish)
        OnFinish(*this);
}

void TConvertStatus::DoError()
{
    if (OnError)
        OnError(*this);
}

void TConvertStatus::DoMessage()
{
    if (OnMessage)
        OnMessage(*this);
}

void TConvertStatus::DoProgress()
{
    if (OnProgress)
        OnProgress(*this);
}

void TConvertStatus::AdjustTotalCount()
{
    // With TotalCount 100, ProcessedCount 98 and no errors, TotalCount becomes 98; with any error
    // it stays 100.
    if (ProcessedCount != TotalCount && ErrorCount == 0)
        TotalCount = ProcessedCount;
}

double TConvertStatus::GetElapsedMs() const
{
    return TickCount() - StartTick;
}
