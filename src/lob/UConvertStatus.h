#pragma once
// Counts, start time and texts of one conversion run, and the five events
// through which the run reports to whoever watches it (one receiver each).
#include "platform/TObject.h"

#include <QString>
#include <functional>

class TConvertStatus : public TObject {
public:
    using TNotifyEvent = std::function<void(TConvertStatus &sender)>;

    TNotifyEvent OnStart;
    TNotifyEvent OnFinish;
    TNotifyEvent OnError;
    TNotifyEvent OnMessage;
    TNotifyEvent OnProgress;

    // Items the run expects; -1 when not counted. Set by the converter.
    int TotalCount = 0;
    // Items converted without error so far.
    int ProcessedCount = 0;
    // Items that failed so far.
    int ErrorCount = 0;
    // Monotonic milliseconds at Start.
    double StartTick = 0;
    QString Message;
    // The signal (SIGINT, SIGTERM) that stopped the run; 0 when none did.
    int StopSignal = 0;
    // The latest failed item: its item text, CR LF, the error message.
    QString ErrorLog;

    // Resets the counts (not TotalCount) and texts, takes the start time, fires OnStart.
    void Start();
    void Finish();
    void DoError();
    void DoMessage();
    void DoProgress();
    // A run without errors that processed another number than it counted
    // reports what it processed as its total.
    void AdjustTotalCount();
    double GetElapsedMs() const;

    // Monotonic milliseconds (never jumps with the wall clock, never wraps).
    static double TickCount();
};
