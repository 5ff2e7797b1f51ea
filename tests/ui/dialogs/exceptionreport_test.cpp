// The error report as a user meets it: a failing command opens "Error
// Message" with its headline and a screenshot of the active window; Send
// posts the report's fields in order to the maker's endpoint (here a local
// server of the test's own) and shows the reply; nothing is sent otherwise.
#include "gui/UCommandGuard.h"
#include "gui/UHtmlReader.h"
#include "gui/UHyperLink.h"
#include "shell/UDebugHelper.h"
#include "shell/UExceptionReport.h"
#include "shell/UExceptionStat.h"
#include "shell/ULog.h"
#include "shell/UOfficeVersionSolution.h"
#include "shell/URegistryUtil.h"
#include "shell/USystemUtil.h"
#include "support/LocalHttpServer.h"
#include "support/ModalDialogs.h"
#include "support/ScriptedPrompts.h"
#include "support/UiTestMain.h"
#include "ui/dialogs/UCommandErrorHandler.h"
#include "ui/dialogs/UExceptionReportDlg.h"
#include "ui/dialogs/UWebBrowserForm.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTextBrowser>

namespace {
// Watchers still polling; a test's leftovers must not answer the next test's dialogs.
QList<QPointer<QTimer>> g_watchers;

// What the user saw of the report and of the reply window.
struct Seen {
    // The watcher fills these in from the report dialog; the test reads them only after
    // failInsideCommand returns, so each field keeps its default when no report dialog appeared.
    QString title, headline, notify;
    bool screenshotChecked = false, screenshotShown = false;
    // replyShown becomes true only when the window after Send is a TWebBrowserForm; any other
    // window is closed without recording anything.
    bool replyShown = false, replyMaximized = false;
    QString replyText;
};

// Answers the report dialog (send or close, with the boxes as given) and
// records the reply window if one follows.
void answerReport(Seen &seen, bool send, bool screenshot = true, bool log = true)
{
    // seen is captured by reference, so each test keeps its Seen on the stack until after the
    // failing command, which is when the dialog is answered.
    g_watchers << onNextModal([&seen, send, screenshot, log](QWidget *w) {
        auto *dlg = qobject_cast<TExceptionReportDlg *>(w);
        // A modal window of any other class is ignored and nothing is recorded for it.
        if (!dlg)
            return;
        // The dialog's state is read before the boxes are changed, so screenshotChecked and
        // screenshotShown report what the dialog offered, not what the test chose.
        seen.title = dlg->windowTitle();
        seen.headline = dlg->lblMessage->text();
        seen.notify = dlg->lblNotify->text();
        seen.screenshotChecked = dlg->chkScreenshot->isChecked();
        seen.screenshotShown = dlg->imgScreenshot->isVisible();
        // The screenshot box can only be kept or cleared, never turned on. With screenshot true it
        // keeps the dialog's own setting, so a dialog that offered no screenshot still sends none.
        dlg->chkScreenshot->setChecked(screenshot && dlg->chkScreenshot->isChecked());
        // The log box is set to the argument whatever its default was.
        dlg->chkLog->setChecked(log);
        if (send) {
            // The reply watcher is armed before OK is clicked, because the send and the reply
            // window both happen inside the click.
            g_watchers << onNextModal(
                [&seen](QWidget *reply) {
                    if (auto *form = qobject_cast<TWebBrowserForm *>(reply)) {
                        seen.replyShown = true;
                        seen.replyMaximized = form->isMaximized();
                        seen.replyText = form->WebBrowser->toPlainText();
                    }
                    // Every window that opens after Send is closed, so the chain of modal windows
                    // ends and the failing command can return.
                    reply->close();
                },
                10000);
            dlg->OKBtn->click();
        } else {
            dlg->CancelBtn->click();
        }
    });
}

// Keeps the parts in the order they were posted, so a comparison also checks the field order.
QStringList names(const QList<TMultipartPart> &parts)
{
    QStringList out;
    for (const auto &p : parts)
        out << QString::fromUtf8(p.name);
    return out;
}

// Returns the data of the first part with that name, or an empty array when none matches, so a
// missing field compares as empty.
QByteArray partData(const QList<TMultipartPart> &parts, const QByteArray &name)
{
    for (const auto &p : parts)
        if (p.name == name)
            return p.data;
    return QByteArray();
}

// Set as the handler for http, https and file URLs, so each URL the code opens is recorded here
// instead of going to the desktop; init clears the list before each test.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};
}

class ExceptionReportTest : public QObject {
    Q_OBJECT
    LocalHttpServer *m_server = nullptr;
    // The report takes its screenshot of the active window; resetting this pointer leaves the
    // application with no active window.
    std::unique_ptr<QMainWindow> m_window;
    UrlCatcher m_urls;

    // Guard returns false because the lambda throws. The installed handlers then open the report,
    // and it is answered by a watcher armed before this call.
    void failInsideCommand(const QString &message)
    {
        QVERIFY(!Guard([&] { throw Exception(message); }, "Save"));
    }

private slots:
    void initTestCase()
    {
        // Installed once for the whole test case; cleanupTestCase clears both by setting empty
        // functions.
        InstallCommandErrorHandler();
        InstallExceptionReport();
        // Nothing may reach the desktop's browser from a test.
        QDesktopServices::setUrlHandler("http", &m_urls, "open");
        QDesktopServices::setUrlHandler("https", &m_urls, "open");
        QDesktopServices::setUrlHandler("file", &m_urls, "open");
    }
    void cleanupTestCase()
    {
        SetCommandErrorHandler({});
        SetExceptionReportHandler({});
        QDesktopServices::unsetUrlHandler("http");
        QDesktopServices::unsetUrlHandler("https");
        QDesktopServices::unsetUrlHandler("file");
    }
    void init()
    {
        // Each test gets a new server, so requests from one test never show up in the next. Its
        // base address is written to the registry value that the report posts to.
        m_server = new LocalHttpServer;
        WriteRegString("Software\\Kelvaron\\Quorvane", "WebSite", m_server->base());
        m_window = std::make_unique<QMainWindow>();
        m_window->setWindowTitle("Main");
        m_window->setCentralWidget(new QLabel("the main window"));
        m_window->resize(400, 300);
        m_window->show();
        m_window->activateWindow();
        // The screenshot needs an active window, so a test fails here rather than later if the
        // window is never activated.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        m_urls.opened.clear();
    }
    void cleanup()
    {
        // Deleting the timers stops watchers whose dialog never came. A QPointer whose timer is
        // already gone yields null, and deleting null does nothing.
        for (const QPointer<QTimer> &t : g_watchers)
            delete t.data();
        g_watchers.clear();
        m_window.reset();
        delete m_server;
        m_server = nullptr;
    }

    // Access violations and assertions are matched at the start of the message, which is why "An
    // Access violation" stays as written. The data-access tag is matched at the end,
    // case-sensitively, so lower-case "unidac gone" stays too. Any other message is its own
    // headline.
    void headlines_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("headline");
        QTest::newRow("access violation") << "Access violation at address 0040"
                                          << "Memory Error";
        QTest::newRow("assertion") << "Assertion failure (x.cpp, line 3)"
                                   << "Assertion failure";
        QTest::newRow("data access") << "Lost connection [UniDAC]"
                                     << "Database Error";
        QTest::newRow("plain") << "Disk full"
                               << "Disk full";
        QTest::newRow("not at the start") << "An Access violation"
                                          << "An Access violation";
        QTest::newRow("case-sensitive") << "unidac gone"
                                        << "unidac gone";
    }
    void headlines()
    {
        QFETCH(QString, message);
        QFETCH(QString, headline);
        ScriptedPrompts prompts;
        Seen seen;
        // Armed before the failure because the dialog opens modally inside failInsideCommand.
        answerReport(seen, false);
        failInsideCommand(message);
        QCOMPARE(seen.title, QStringLiteral("Error Message"));
        QCOMPARE(seen.headline, headline);
        QVERIFY(m_server->requests.isEmpty()); // closing sends nothing
    }

    void sendPostsTheFieldsInOrderWithScreenshotAndLog()
    {
        ScriptedPrompts prompts;
        // Logged before the failure so the log part must contain it; after a successful send the
        // run's debug log no longer does.
        TLog::GlobalLogger()->LogDebug("marker before the failure");
        // The server's answer becomes the reply window's content; the test expects its text with
        // the markup removed.
        m_server->reply = "<p>Thank you, the report arrived.</p>";
        Seen seen;
        answerReport(seen, true);
        failInsideCommand("Access violation at address 0040");

        QVERIFY(seen.screenshotChecked);
        QVERIFY(seen.screenshotShown);
        // Exactly one request arrives when the server answers normally.
        QCOMPARE(m_server->requests.size(), 1);
        const THttpRequest &r = m_server->requests.first();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.target, QByteArray("/report_exception.php"));
        const auto parts = LocalHttpServer::parts(r);
        // Nine parts in this order. The screenshot and log parts come last and are present only
        // because both boxes were left checked.
        QCOMPARE(names(parts),
                 (QStringList{"app_name", "os_version", "app_version", "access_version", "excel_version", "info", "msg",
                              "screenshot", "log"}));
        QCOMPARE(partData(parts, "app_name"), QByteArray("Quorvane"));
        QCOMPARE(partData(parts, "msg"), QByteArray("Access violation at address 0040"));
        // The info part is "Exception: ", then the message, then a blank line, then the system
        // information.
        QVERIFY(partData(parts, "info").startsWith("Exception: Access violation at address 0040\r\n\r\nSystem Info: "));
        QCOMPARE(partData(parts, "os_version"), GetOSVersionText().toUtf8());
        QVERIFY(partData(parts, "log").contains("marker before the failure"));
        for (const auto &p : parts) {
            if (p.name == "screenshot") {
                // Only the screenshot part has a file name and an image content type; every other
                // part is UTF-8 text sent as 8bit.
                QCOMPARE(p.headers.value("content-type"), QByteArray("mime/jpeg"));
                QCOMPARE(p.fileName, QByteArray("screenshot.jpg"));
                QVERIFY(p.data.startsWith("\xFF\xD8")); // a JPEG
                QImage picture;
                QVERIFY(picture.loadFromData(p.data, "JPEG"));
                // The picture must match the main window's grab size, which shows that the window
                // active at the failure was captured, not the report dialog.
                QCOMPARE(picture.size(), m_window->grab().size());
            } else {
                QCOMPARE(p.headers.value("content-type"), QByteArray("text/plain; charset=UTF-8"));
                QCOMPARE(p.headers.value("content-transfer-encoding"), QByteArray("8bit"));
            }
        }
        // Sent, so the debug log of the run is emptied; the reply is shown as HTML.
        QVERIFY(!TDebugHelper::GetDebugLogText().contains("marker before the failure"));
        QVERIFY(seen.replyShown);
        // A plain reply opens unmaximised; compare the keyword case below, where the reply is
        // maximised.
        QVERIFY(!seen.replyMaximized);
        QCOMPARE(seen.replyText, QStringLiteral("Thank you, the report arrived."));
    }

    void uncheckedBoxesSendNeitherScreenshotNorLogAndEmptyReplyOpensNoWindow()
    {
        ScriptedPrompts prompts;
        TLog::GlobalLogger()->LogDebug("marker that stays");
        Seen seen;
        // Both boxes are cleared before Send.
        answerReport(seen, true, false, false);
        failInsideCommand("Disk full");
        QCOMPARE(m_server->requests.size(), 1);
        const auto parts = LocalHttpServer::parts(m_server->requests.first());
        // Seven parts: with the boxes cleared, the screenshot and log parts are left out entirely,
        // not sent empty.
        QCOMPARE(
            names(parts),
            (QStringList{"app_name", "os_version", "app_version", "access_version", "excel_version", "info", "msg"}));
        // With no log part sent, the debug log is kept.
        QVERIFY(TDebugHelper::GetDebugLogText().contains("marker that stays"));
        // No reply text is set, so no reply window opens.
        QVERIFY(!seen.replyShown);
    }

    void accessEngineAdviceSendsTheKeywordAndMaximisesTheReply()
    {
        ScriptedPrompts prompts;
        m_server->reply = "<h1>Access Database Engine</h1>";
        Seen seen;
        // The screenshot is kept and the log is left out, so the part list ends with keyword and
        // screenshot.
        answerReport(seen, true, true, false);
        // The .accdb path produces the engine advice. Its notice shows in the dialog, and a
        // keyword part is inserted between msg and screenshot.
        failInsideCommand("Could not open /data/x.accdb");
        QVERIFY(seen.notify.startsWith("If you can not open Office 2007 and above file"));
        // value(0) gives an empty request when none arrived, so the names comparison fails instead
        // of the index crashing.
        const auto parts = LocalHttpServer::parts(m_server->requests.value(0));
        QCOMPARE(names(parts),
                 (QStringList{"app_name", "os_version", "app_version", "access_version", "excel_version", "info", "msg",
                              "keyword", "screenshot"}));
        QCOMPARE(partData(parts, "keyword"), QByteArray("office_engine"));
        QVERIFY(seen.replyShown);
        // The reply to a report that carries a keyword is shown maximised.
        QVERIFY(seen.replyMaximized);
    }

    // A dropped connection is reported with "failed" in the text, and a 500 answer with "HTTP
    // 500".
    void failedSendIsToldAndKeepsTheLog_data()
    {
        QTest::addColumn<bool>("drop");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("connection dropped") << true << 200 << "failed";
        QTest::newRow("server error") << false << 500 << "HTTP 500";
    }
    void failedSendIsToldAndKeepsTheLog()
    {
        QFETCH(bool, drop);
        QFETCH(int, status);
        QFETCH(QString, error);
        ScriptedPrompts prompts;
        // The failed send is expected to show exactly one error box; no reply window follows.
        prompts->Expect(TPromptKind::Error);
        m_server->dropConnection = drop;
        m_server->status = status;
        TLog::GlobalLogger()->LogDebug("marker kept after a failed send");
        Seen seen;
        answerReport(seen, true);
        failInsideCommand("Disk full");
        // Qt Network may try once more on a connection closed without an answer.
        QVERIFY(!m_server->requests.isEmpty());
        // The error box is titled with the program name and names both the endpoint base and the
        // cause.
        QCOMPARE(prompts->Last().title, QStringLiteral("Quorvane"));
        QVERIFY2(prompts->Last().text.contains(error), qPrintable(prompts->Last().text));
        QVERIFY(prompts->Last().text.contains(m_server->base()));
        // Unlike a successful send, a failed send leaves the debug log as it was.
        QVERIFY(TDebugHelper::GetDebugLogText().contains("marker kept after a failed send"));
        QVERIFY(!seen.replyShown);
    }

    void unreachableEndpointIsTold()
    {
        ScriptedPrompts prompts;
        prompts->Expect(TPromptKind::Error);
        const QString base = m_server->base();
        delete m_server; // nobody listens there now
        // A new server is made only so that cleanup has one to delete; the registry still points
        // at the old base, where nothing listens.
        m_server = new LocalHttpServer;
        WriteRegString("Software\\Kelvaron\\Quorvane", "WebSite", base);
        Seen seen;
        answerReport(seen, true);
        failInsideCommand("Disk full");
        // The error names the endpoint path that could not be reached.
        QVERIFY(prompts->Last().text.contains("report_exception.php"));
        QVERIFY(!seen.replyShown);
    }

    void screenshotThatCannotBeSavedLeavesItOut()
    {
        ScriptedPrompts prompts;
        // A folder where the picture should go: it cannot be written.
        const QString file = GetAppDataSubFolder("Quorvane") + "screenshot.jpg";
        // Removed first so that mkpath creates a directory at exactly the file's path.
        QFile::remove(file);
        QVERIFY(QDir().mkpath(file));
        Seen seen;
        answerReport(seen, true);
        failInsideCommand("Disk full");
        // The directory is removed before the checks so that a failing check does not leave it
        // behind for later runs.
        QVERIFY(QDir().rmdir(file));
        // A screenshot that cannot be saved leaves the box unchecked and the image hidden, so no
        // part is sent even though the watcher keeps the box's own setting.
        QVERIFY(!seen.screenshotChecked);
        QVERIFY(!seen.screenshotShown);
        QVERIFY(!names(LocalHttpServer::parts(m_server->requests.value(0))).contains("screenshot"));
    }

    void withoutActiveWindowThereIsNoScreenshot()
    {
        ScriptedPrompts prompts;
        // Destroying the main window leaves no active window. QTRY_VERIFY waits for this because
        // the change arrives through events.
        m_window.reset();
        QTRY_VERIFY(!QApplication::activeWindow());
        Seen seen;
        answerReport(seen, false);
        // Called directly, without a guarded command. The empty ScreenshotFile shows that no
        // picture was taken.
        ShowExceptionReport("Disk full");
        QVERIFY(ScreenshotFile().isEmpty());
        QVERIFY(!seen.screenshotChecked);
    }

    void reportIfErrorsReportsOnlyLoggedErrors()
    {
        ScriptedPrompts prompts;
        // Only errors logged while capture is on count toward ReportIfErrors.
        TExceptionStat::BeginCapture();
        Seen seen;
        // Nothing has been logged yet, so no dialog opens; no watcher is armed for this call, and
        // seen.title stays empty.
        TExceptionStat::ReportIfErrors("Lob Import Has Exception.");
        QVERIFY(seen.title.isEmpty());
        TLog::GlobalLogger()->LogError("a file failed");
        // Armed only after an error has been logged, when a dialog is expected.
        answerReport(seen, false);
        TExceptionStat::ReportIfErrors("Lob Import Has Exception.");
        QCOMPARE(seen.headline, QStringLiteral("Lob Import Has Exception."));
        // Reporting clears the captured errors, so a second ReportIfErrors would stay silent.
        QVERIFY(!TExceptionStat::HasErrors());
        TExceptionStat::EndCapture();
        QVERIFY(m_server->requests.isEmpty());
    }

    // With no arch and no version, .accdb gets the advice and .mdb never does. 32-bit v11 gets it
    // but 32-bit v16 does not; 64-bit gets it even at v16. "ACCDB gone" has no file extension and
    // gets none.
    void officeAdvice_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("arch");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("advice");
        QTest::newRow("accdb, no Access") << "open x.accdb"
                                          << ""
                                          << "" << true;
        QTest::newRow("mdb") << "open x.mdb"
                             << ""
                             << "" << false;
        QTest::newRow("accdb, old 32-bit Access") << "open x.accdb"
                                                  << "x86"
                                                  << "v11.0.1" << true;
        QTest::newRow("accdb, new 32-bit Access") << "open x.accdb"
                                                  << "x86"
                                                  << "v16.0.1" << false;
        QTest::newRow("accdb, 64-bit Access") << "open x.accdb"
                                              << "x64"
                                              << "v16.0.1" << true;
        QTest::newRow("no Office file") << "ACCDB gone"
                                        << ""
                                        << "" << false;
    }
    void officeAdvice()
    {
        QFETCH(QString, text);
        QFETCH(QString, arch);
        QFETCH(QString, version);
        QFETCH(bool, advice);
        TOfficeVersionSolution s;
        QCOMPARE(s.AnalyzeError(text, arch, version), advice);
        // Keyword is "office_engine" exactly when AnalyzeError returns true, and empty otherwise.
        QCOMPARE(s.Keyword, advice ? QStringLiteral("office_engine") : QString());
    }

    // Input is trimmed. Text that does not then start with lower-case "<html>" gets it prefixed,
    // even after a doctype or an upper-case tag.
    void htmlIsLoadedWithoutRemoteLoads_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("loaded");
        QTest::newRow("plain text") << "  Hello \n"
                                    << "<html>Hello";
        QTest::newRow("html first") << " <html><b>x</b></html>"
                                    << "<html><b>x</b></html>";
        QTest::newRow("doctype") << "<!DOCTYPE html><html>x"
                                 << "<html><!DOCTYPE html><html>x";
        QTest::newRow("upper case") << "<HTML>x"
                                    << "<html><HTML>x";
    }
    void htmlIsLoadedWithoutRemoteLoads()
    {
        QFETCH(QString, html);
        QFETCH(QString, loaded);
        QCOMPARE(HtmlToLoad(html), loaded);
        TSafeTextBrowser browser;
        // Both the image and the stylesheet point at the local server, so any fetch would show up
        // as a request.
        LoadHtmlToBrowser(&browser,
                          QStringLiteral("<p>x</p><img src=\"%1pic.png\"><link rel=stylesheet href=\"%1s.css\">")
                              .arg(m_server->base()));
        browser.show();
        // Gives the event loop time to start any load before the check that no request arrived.
        QTest::qWait(50);
        QVERIFY(m_server->requests.isEmpty());
    }

    void linkLabelOpensItsTargetOnlyWhenSet()
    {
        ScriptedPrompts prompts;
        THyperLink link;
        link.setText("Quorvane");
        link.show();
        QTest::mouseClick(&link, Qt::LeftButton);
        // With no URL set, a click opens nothing and the colour stays LinkColor.
        QVERIFY(m_urls.opened.isEmpty());
        QCOMPARE(link.FontColor(), THyperLink::LinkColor);
        link.URL = "https://example.invalid/quorvane/";
        QTest::mouseClick(&link, Qt::LeftButton);
        QCOMPARE(m_urls.opened, QList<QUrl>{QUrl("https://example.invalid/quorvane/")});
        // After a target has opened, the label switches to the visited colour.
        QCOMPARE(link.FontColor(), THyperLink::VisitedColor);

        // A target nothing can open says so under the program's title.
        prompts->Expect(TPromptKind::Error);
        // An unknown scheme makes OpenURL return false and show exactly one error box, which
        // quotes the target.
        QVERIFY(!link.OpenURL(QStringLiteral("qv-no-such-scheme:x")));
        QCOMPARE(prompts->Calls.size(), 1);
        QCOMPARE(prompts->Last().title, QStringLiteral("Quorvane"));
        QCOMPARE(prompts->Last().text, QStringLiteral("Can not open \"qv-no-such-scheme:x\"."));
    }
};

QV_UI_TEST_MAIN(ExceptionReportTest)
#include "exceptionreport_test.moc"
