#pragma once
// The progress display of the task forms: a bar, a status line (counts and
// times), a blue notice line and a percentage. A change is painted by the
// event pass the run makes after every record.
#include "lob/UProgressMonitor.h"

class QProgressBar;
class QLabel;

class TGUIProgressMonitor : public TProgressMonitor {
public:
    QProgressBar *ProgressBar = nullptr; // not owned
    QLabel *StatusLabel = nullptr;       // not owned
    QLabel *NoticeLabel = nullptr;       // not owned
    QLabel *PercentLabel = nullptr;      // not owned
    // -1 when the run did not count its items.
    int Total = 0;
    // The bar's maximum follows the position.
    bool TotalUnknown = false;

    void BindControls(QProgressBar *bar, QLabel *status, QLabel *notice, QLabel *percent);

    void SetTotal(int total) override;
    void Progress(int position) override;
    void Finish(int position) override;
    void Reset() override;
    void ShowNotifyText(const QString &text) override;
    void ShowStatusText(const QString &text) override;
    void SetPosition(int position);

    // The status line of a position: "<p> records / <total> records    Elapsed: ..    Remaining: ..".
    QString StatusLine(int position, double elapsedMs) const;

private:
    void ShowPercent(int position);
};
