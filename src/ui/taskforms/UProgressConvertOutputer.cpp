/*
 * Relays a conversion run's status callbacks to a TGUIProgressMonitor and to an optional log memo.
 * ConvertStart sets the total, the step and the start tick; ConvertProgress moves the bar and
 * processes pending events; ConvertFinish shows the summary line and any error or message notice.
 * Output appends to the memo before passing the text to the base outputer. The controls shown are
 * those given to BindControls.
 */
#include "ui/taskforms/UProgressConvertOutputer.h"

#include "shell/UTimeUtil.h"
#include "ui/taskforms/UGUIProgressMonitor.h"

#include <QCoreApplication>
#include <QPlainTextEdit>

TProgressConvertOutputer::TProgressConvertOutputer() : m_monitor(std::make_unique<TGUIProgressMonitor>()) {}

TProgressConvertOutputer::~TProgressConvertOutputer() = default;

void TProgressConvertOutputer::BindControls(QProgressBar *bar, QLabel *status, QLabel *notice, QLabel *percent,
                                            QPlainTextEdit *memo)
{
    m_monitor->BindControls(bar, status, notice, percent);
    m_memo = memo;
}

int TProgressConvertOutputer::StepFromTotal(int total)
{
    // Example: total 50 gives step 1; 250 gives (250+99)/100 = 3; 10,000 gives 100; 20,000 also
    // gives 100. So up to 10,000 items there are at most 100 updates.
    if (total < 100)
        return 1;
    if (total <= 10000)
        return (total + 99) / 100;
    return 100;
}

void TProgressConvertOutputer::SetStepFromTotal(int total)
{
    m_monitor->SetStep(StepFromTotal(total));
}

QString TProgressConvertOutputer::FinishLine(const TConvertStatus &status)
{
    QString text = QString::number(status.ProcessedCount) + QStringLiteral(" records")
        + QStringLiteral(",    Elapsed: ") + FormatElapsedTime(status.GetElapsedMs()) + QStringLiteral(".    ");
    // The error part is added only when some rows failed.
    if (status.ErrorCount > 0)
        text += QString::number(status.ErrorCount) + QStringLiteral(" rows can not convert.");
    return text;
}

void TProgressConvertOutputer::Reset()
{
    if (m_memo)
        m_memo->clear();
    m_monitor->Reset();
}

void TProgressConvertOutputer::Output(const QString &text)
{
    if (m_memo)
        m_memo->appendPlainText(text);
    // The memo gets the text first, then the base outputer.
    TConvertOutputer::Output(text);
}

void TProgressConvertOutputer::ConvertError(TConvertStatus &sender)
{
    Output(sender.ErrorLog);
}

// Messages aren't shown during the run; ConvertFinish shows the status Message as part of the
// notice.
void TProgressConvertOutputer::ConvertMessage(TConvertStatus &) {}

void TProgressConvertOutputer::ConvertStart(TConvertStatus &sender)
{
    // The start tick is taken before the first Progress(0).
    m_monitor->StartTick = TConvertStatus::TickCount();
    m_monitor->SetTotal(sender.TotalCount);
    SetStepFromTotal(sender.TotalCount);
    m_monitor->Progress(0);
}

void TProgressConvertOutputer::ConvertProgress(TConvertStatus &sender)
{
    m_monitor->Progress(sender.ProcessedCount);
    // The run holds the window's thread: let a Stop click and repaints through.
    QCoreApplication::processEvents();
}

void TProgressConvertOutputer::ConvertFinish(TConvertStatus &sender)
{
    m_monitor->SetTotal(sender.TotalCount);
    m_monitor->Finish(sender.ProcessedCount);
    const QString text = FinishLine(sender);
    m_monitor->ShowStatusText(text);
    Output(text);
    // Example: an error log and the message M give "Error, please see log.    M"; with neither,
    // the notice label isn't touched.
    QString notice = sender.ErrorLog.isEmpty() ? QString() : QStringLiteral("Error, please see log.    ");
    if (!sender.Message.isEmpty())
        notice += sender.Message;
    if (!notice.isEmpty())
        m_monitor->ShowNotifyText(notice);
}
