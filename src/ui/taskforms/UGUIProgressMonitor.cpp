/*
 * Shows a run's progress on a bar and three labels bound by BindControls, which must come first
 * and ends in Reset. SetTotal sets the bar's range, and Progress refreshes the bar, percentage and
 * status line at every Step-th position. Finish sets the last position. Each control may be null,
 * and each method then skips it.
 */
#include "ui/taskforms/UGUIProgressMonitor.h"

#include "lob/UConvertStatus.h"
#include "shell/UTimeUtil.h"

#include <QLabel>
#include <QProgressBar>
#include <cmath>

void TGUIProgressMonitor::BindControls(QProgressBar *bar, QLabel *status, QLabel *notice, QLabel *percent)
{
    ProgressBar = bar;
    StatusLabel = status;
    NoticeLabel = notice;
    PercentLabel = percent;
    if (NoticeLabel) {
        QPalette pal = NoticeLabel->palette();
        pal.setColor(QPalette::WindowText, QColor(0, 0, 255));
        NoticeLabel->setPalette(pal);
    }
    UnitText = QStringLiteral("records");
    Reset();
}

void TGUIProgressMonitor::SetTotal(int total)
{
    Total = total;
    // Only -1 marks the total as uncounted; any other negative gives a maximum of 0 like an
    // uncounted one, which SetPosition later lifts to 1.
    TotalUnknown = total == -1;
    if (ProgressBar) {
        ProgressBar->setMinimum(0);
        ProgressBar->setMaximum(TotalUnknown ? 0 : std::max(total, 0));
    }
}

void TGUIProgressMonitor::SetPosition(int position)
{
    if (!ProgressBar)
        return;
    // Uncounted, the maximum stays one past the position: position 41 shows as 41 of 42.
    if (TotalUnknown)
        ProgressBar->setMaximum(position + 1);
    // A maximum of 0 would make a busy indicator of the bar; it shows empty instead.
    if (ProgressBar->maximum() == 0)
        ProgressBar->setMaximum(1);
    ProgressBar->setValue(std::clamp(position, 0, ProgressBar->maximum()));
    ProgressBar->update();
}

void TGUIProgressMonitor::ShowPercent(int position)
{
    // With no total there is no percentage, and no division by zero; 250 of 1000 reads "25 %".
    if (Total <= 0 || !PercentLabel)
        return;
    PercentLabel->setText(QString::asprintf("%.0f %%", position * 100.0 / Total));
    PercentLabel->update();
}

QString TGUIProgressMonitor::StatusLine(int position, double elapsedMs) const
{
    // Uncounted, the total reads as a lower bound: "41 records / > 41 records".
    const QString totalText = Total > 0 ? QString::number(Total) : QStringLiteral("> ") + QString::number(position);
    QString line = QString::number(position) + QLatin1Char(' ') + UnitText + QStringLiteral(" / ") + totalText
        + QLatin1Char(' ') + UnitText + QStringLiteral("    Elapsed: ") + FormatElapsedTime(elapsedMs);
    // Uncounted, or past the count: no estimate can be made, so none is shown.
    if (Total >= 0 && position <= Total)
        line +=
            QStringLiteral("    Remaining: ") + FormatElapsedTime(EstimateRemainingTime(position, Total, elapsedMs));
    return line;
}

void TGUIProgressMonitor::Progress(int position)
{
    // A Step of 0 would divide by zero below; with a Step of 100, only positions 0, 100, 200 and
    // so on repaint.
    if (Step == 0)
        Step = 1;
    if (position % Step != 0)
        return;
    SetPosition(position);
    ShowPercent(position);
    ShowStatusText(StatusLine(position, TConvertStatus::TickCount() - StartTick));
}

void TGUIProgressMonitor::Finish(int position)
{
    SetPosition(position);
    // An uncounted run ends with a full bar: its maximum becomes the final position, or 1 with
    // value 0 when nothing was read.
    if (TotalUnknown && ProgressBar) {
        ProgressBar->setMaximum(std::max(position, 1));
        ProgressBar->setValue(position);
        ProgressBar->update();
    }
    ShowPercent(position);
}

void TGUIProgressMonitor::Reset()
{
    if (ProgressBar) {
        ProgressBar->setValue(0);
        ProgressBar->update();
    }
    for (QLabel *label : {StatusLabel, PercentLabel, NoticeLabel}) {
        if (!label)
            continue;
        label->clear();
        label->setToolTip(QString());
        label->update();
    }
}

void TGUIProgressMonitor::ShowNotifyText(const QString &text)
{
    if (!NoticeLabel)
        return;
    NoticeLabel->setText(text);
    NoticeLabel->setToolTip(text);
    NoticeLabel->update();
}

void TGUIProgressMonitor::ShowStatusText(const QString &text)
{
    if (!StatusLabel)
        return;
    StatusLabel->setText(text);
    StatusLabel->setToolTip(text);
    StatusLabel->update();
}
