#pragma once
// The error report: the failure's message under a short headline, a
// screenshot of the window that was active, the run's debug log and advice
// for a known class of Access errors. Nothing leaves the machine unless the
// user sends it; the endpoint's reply is then shown as HTML.
#include "shell/UExceptionReport.h"

#include <QDialog>

class QCheckBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class TClickableLabel;
class THyperLink;

class TExceptionReportDlg : public QDialog {
    Q_OBJECT
public:
    explicit TExceptionReportDlg(QWidget *parent = nullptr);

    QString ErrorMessage;
    TReportValues ReportValues;
    QString ServerReply;

    QFrame *Bevel1;
    QLabel *lblMessage;
    THyperLink *lblNotify;
    QCheckBox *chkScreenshot;
    TClickableLabel *imgScreenshot;
    QCheckBox *chkLog;
    QPlainTextEdit *memLog;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;

    // Shows the screenshot file when there is one; else "Include Screenshot" is cleared.
    void LoadScreenshot();
    // Headline, the report's fields and the advice; then the dialog, modally.
    int ShowReport();
    void PrepareReport();
    // Posts the report; a failure is told in an error box. The debug log is
    // emptied only when it went out with a successful send.
    void SendReport();

private:
    void lblNotifyClick();
    void OKBtnClick();
    void imgScreenshotClick();
};

// The path of the last screenshot, empty when none was taken.
QString &ScreenshotFile();
// A JPEG of the active window as "screenshot.jpg" in the product folder; a
// screenshot that cannot be taken or saved leaves ScreenshotFile empty.
void TakeScreenshot();
// The whole report sequence for a failure message.
void ShowExceptionReportWindow(const QString &message);
// The report becomes the program's error report, for the event loop's
// exceptions and for failed commands alike.
void InstallExceptionReport();
