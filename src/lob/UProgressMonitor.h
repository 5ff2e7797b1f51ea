#pragma once
// What a progress display must do for a conversion run: the total, the
// position, the finish, a reset and two text lines. The display is updated
// only at positions that are a multiple of Step.
#include "platform/TObject.h"

#include <QString>

class TProgressMonitor : public TObject {
public:
    // Monotonic milliseconds at the start of the run.
    double StartTick = 0;
    int Step = 1;
    // The unit word of the status line.
    QString UnitText;

    virtual void SetTotal(int total) = 0;
    virtual void Progress(int position) = 0;
    virtual void Finish(int position) = 0;
    virtual void Reset() = 0;
    virtual void ShowNotifyText(const QString &text) = 0;
    virtual void ShowStatusText(const QString &text) = 0;

    // 0 becomes 1.
    void SetStep(int step) { Step = step == 0 ? 1 : step; }
};
