/*
 * Shows a failure to the user and can send it as a report. TakeScreenshot captures the active
 * window into a file whose path the shared ScreenshotFile string holds. ShowExceptionReportWindow
 * then builds the dialog, loads that picture, fills the report fields and runs it modally. Sending
 * posts ReportValues, with screenshot and log entries as the check boxes say, and keeps the
 * server's reply, which is shown as HTML once the dialog is gone.
 */
#include "ui/dialogs/UExceptionReportDlg.h"

#include "gui/UBusyCursor.h"
#include "gui/UCommandGuard.h"
#include "gui/UHyperLink.h"
#include "gui/UPromptService.h"
#include "gui/UScreenshot.h"
#include "shell/UDebugHelper.h"
#include "shell/UExceptionStat.h"
#include "shell/ULog.h"
#include "shell/UOfficeVersionSolution.h"
#include "shell/USystemUtil.h"
#include "shell/UWebUtil.h"
#include "ui/dialogs/UWebBrowserForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

// One path shared by TakeScreenshot, which sets it, and the dialog, which reads it; empty means no
// screenshot was taken.
QString &ScreenshotFile()
{
    static QString file;
    return file;
}

TExceptionReportDlg::TExceptionReportDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ExceptionReportDlg"));
    setWindowTitle(QStringLiteral("Error Message"));

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::StyledPanel);
    lblMessage = new QLabel(Bevel1);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setWordWrap(true);
    lblMessage->setTextFormat(Qt::PlainText);
    lblMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont headline = lblMessage->font();
    headline.setBold(true);
    lblMessage->setFont(headline);
    lblNotify = new THyperLink(Bevel1);
    lblNotify->setObjectName(QStringLiteral("lblNotify"));
    lblNotify->setText(QStringLiteral("Report error and search the solution"));
    lblNotify->setWordWrap(true);
    auto *bevelLayout = new QVBoxLayout(Bevel1);
    bevelLayout->addWidget(lblMessage);
    bevelLayout->addWidget(lblNotify);

    chkScreenshot = new QCheckBox(QStringLiteral("Include Screenshot"), this);
    chkScreenshot->setObjectName(QStringLiteral("chkScreenshot"));
    chkScreenshot->setChecked(true);
    imgScreenshot = new TClickableLabel(this);
    imgScreenshot->setObjectName(QStringLiteral("imgScreenshot"));
    imgScreenshot->setAccessibleName(QStringLiteral("Screenshot"));
    imgScreenshot->setAlignment(Qt::AlignCenter);
    imgScreenshot->setMinimumHeight(120);
    imgScreenshot->setFrameShape(QFrame::StyledPanel);
    chkLog = new QCheckBox(QStringLiteral("Include Log"), this);
    chkLog->setObjectName(QStringLiteral("chkLog"));
    chkLog->setChecked(true);
    memLog = new QPlainTextEdit(this);
    memLog->setObjectName(QStringLiteral("memLog"));
    memLog->setAccessibleName(QStringLiteral("Log"));
    memLog->setReadOnly(true);
    memLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    memLog->setPlainText(TDebugHelper::GetDebugLogText());

    auto *buttons = new QDialogButtonBox(this);
    OKBtn = buttons->addButton(QStringLiteral("Send Report"), QDialogButtonBox::AcceptRole);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Bevel1);
    layout->addWidget(chkScreenshot);
    layout->addWidget(imgScreenshot, 2);
    layout->addWidget(chkLog);
    layout->addWidget(memLog, 1);
    layout->addWidget(buttons);
    resize(394, 433);

    // Each check box hides or shows what it includes, so unchecking also hides the picture or the
    // log.
    connect(chkScreenshot, &QCheckBox::toggled, imgScreenshot, &QWidget::setVisible);
    connect(chkLog, &QCheckBox::toggled, memLog, &QWidget::setVisible);
    // Clicking the notice link sends the report, just as the Send button does.
    GuardedConnect(lblNotify, &TClickableLabel::clicked, this, [this] { lblNotifyClick(); });
    GuardedConnect(imgScreenshot, &TClickableLabel::clicked, this, [this] { imgScreenshotClick(); });
    GuardedConnect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TExceptionReportDlg::LoadScreenshot()
{
    const QPixmap picture(ScreenshotFile());
    // A path whose file does not load counts as no screenshot.
    const bool have = !ScreenshotFile().isEmpty() && !picture.isNull();
    if (have)
        imgScreenshot->setPixmap(picture.scaled(360, 200, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // Unchecking here also hides the image through the toggled connection; disabling stops the
    // user from asking for a picture that does not exist.
    chkScreenshot->setChecked(have);
    chkScreenshot->setEnabled(have);
    imgScreenshot->setVisible(have);
}

void TExceptionReportDlg::PrepareReport()
{
    const QString headline = ExceptionHeadline(ErrorMessage);
    lblMessage->setText(headline);
    lblMessage->setToolTip(headline);
    FillReportFields(ReportValues, ErrorMessage);
    TOfficeVersionSolution solution;
    // The error text is searched first, and the debug log only when the error text gives no match;
    // a match replaces the link text with its advice and adds a "keyword" entry.
    if (solution.AnalyzeError(ErrorMessage) || solution.AnalyzeError(TDebugHelper::GetDebugLogText())) {
        lblNotify->setText(solution.Advice);
        lblNotify->setToolTip(solution.Advice);
        ReportValues.Set(QStringLiteral("keyword"), solution.Keyword);
    }
}

int TExceptionReportDlg::ShowReport()
{
    PrepareReport();
    return exec();
}

void TExceptionReportDlg::SendReport()
{
    // An unchecked box still sends its "screenshot" or "log" entry, with empty text.
    const bool withScreenshot = chkScreenshot->isChecked() && !ScreenshotFile().isEmpty();
    ReportValues.Set(QStringLiteral("screenshot"), withScreenshot ? ScreenshotFile() : QString());
    const bool withLog = chkLog->isChecked();
    ReportValues.Set(QStringLiteral("log"), withLog ? TDebugHelper::GetDebugLogText() : QString());
    ServerReply.clear();
    try {
        TBusyCursor busy;
        const THttpResult result = PostMultipart(ExceptionReportUrl(), ReportValues.Entries());
        // The body is kept before the status is checked, so a failed post can still leave a reply
        // to show.
        ServerReply = QString::fromUtf8(result.body);
        if (!result.ok())
            throw Exception(result.error);
        // The log is gone from this machine only once it reached the maker.
        if (withLog)
            TDebugHelper::ClearDebugLog();
    } catch (const Exception &e) {
        // The error is shown and the send ends; the caller then closes the dialog all the same.
        Prompt()->Message(this, TPromptKind::Error, QStringLiteral("Quorvane"), e.message());
    }
}

void TExceptionReportDlg::lblNotifyClick()
{
    SendReport();
    accept();
}

void TExceptionReportDlg::OKBtnClick()
{
    SendReport();
    accept();
}

void TExceptionReportDlg::imgScreenshotClick()
{
    // With no screenshot a click does nothing; otherwise the file opens in the desktop's default
    // viewer.
    if (!ScreenshotFile().isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(ScreenshotFile()));
}

void TakeScreenshot()
{
    // Cleared first, so a run with no active window or a failed capture leaves no picture from an
    // earlier error.
    ScreenshotFile().clear();
    QWidget *active = QApplication::activeWindow();
    if (!active)
        return;
    try {
        const QString file = GetAppDataSubFolder(QStringLiteral("Quorvane")) + QStringLiteral("screenshot.jpg");
        CaptureWindowToJpeg(active, file);
        // Set only after the capture returns, so a throw leaves the path empty.
        ScreenshotFile() = file;
    } catch (const Exception &e) {
        // The report goes on without a picture.
        TLog::GlobalLogger()->LogAt(2, e.message());
    }
}

void ShowExceptionReportWindow(const QString &message)
{
    // Taken before the dialog exists, so the picture shows the window that was active when the
    // error came, not the report.
    TakeScreenshot();
    QString keyword;
    QString reply;
    {
        // The dialog lives only in this block, so it is closed and destroyed before the HTML
        // window opens.
        TExceptionReportDlg dialog;
        dialog.ErrorMessage = message;
        dialog.LoadScreenshot();
        dialog.ShowReport();
        keyword = dialog.ReportValues.Value(QStringLiteral("keyword"));
        reply = dialog.ServerReply;
    }
    // A non-empty keyword, meaning a known solution matched, is passed on as true.
    if (!reply.isEmpty())
        ShowHtmlWindow(reply, !keyword.isEmpty());
}

void InstallExceptionReport()
{
    SetExceptionReportHandler(&ShowExceptionReportWindow);
}
