#pragma once
// The outputer of the task forms: turns a run's status events into the
// progress monitor's display and lines in the form's log memo.
#include "lob/UConvertOutputer.h"

#include <memory>

class QProgressBar;
class QLabel;
class QPlainTextEdit;
class TGUIProgressMonitor;

class TProgressConvertOutputer : public TConvertOutputer {
public:
    TProgressConvertOutputer();
    ~TProgressConvertOutputer() override;

    TGUIProgressMonitor *Monitor() const { return m_monitor.get(); }
    QPlainTextEdit *Memo() const { return m_memo; }

    void BindControls(QProgressBar *bar, QLabel *status, QLabel *notice, QLabel *percent, QPlainTextEdit *memo);
    // 1 below 100 items, a hundredth (rounded up) up to 10,000, then 100.
    void SetStepFromTotal(int total);
    static int StepFromTotal(int total);
    // "<n> records,    Elapsed: hh:mm:ss.    " and "<e> rows can not convert." when any failed.
    static QString FinishLine(const TConvertStatus &status);

    void Reset() override;
    void Output(const QString &text) override;

    void ConvertError(TConvertStatus &sender) override;
    void ConvertMessage(TConvertStatus &sender) override;
    void ConvertStart(TConvertStatus &sender) override;
    void ConvertFinish(TConvertStatus &sender) override;
    // Also lets the window's events through: the run holds its thread.
    void ConvertProgress(TConvertStatus &sender) override;

private:
    std::unique_ptr<TGUIProgressMonitor> m_monitor;
    QPlainTextEdit *m_memo = nullptr; // not owned
};
