// The services every window uses: the filter converter, the scripted prompts,
// the command guard, the busy cursor and the screenshot helper.
#include "gui/UBusyCursor.h"
#include "gui/UCommandGuard.h"
#include "gui/UFilterString.h"
#include "gui/UScreenshot.h"
#include "shell/UExceptionReport.h"
#include "shell/UExceptionStat.h"
#include "support/TestEnv.h"
#include "support/UScriptedPromptService.h"
#include "support/UiTestMain.h"
#include "ui/dialogs/UCommandErrorHandler.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <stdexcept>

class GuiGroundworkTest : public QObject {
    Q_OBJECT
private slots:
    // The input is caption|pattern pairs. "*.*" becomes "*". The pair's patterns, joined by
    // spaces, replace any list in the caption or are appended to a caption without one. A caption
    // alone gets "(*)", empty input gives no filters, and a trailing bar is ignored.
    void filterStringsBecomeQtFilters_data()
    {
        QTest::addColumn<QString>("windows");
        QTest::addColumn<QStringList>("qt");
        QTest::newRow("sql and all") << "Sql file (*.sql)|*.sql|All (*.*)|*.*"
                                     << QStringList{"Sql file (*.sql)", "All (*)"};
        // The caption's own list uses commas; the patterns come from the pair.
        QTest::newRow("caption differs") << "SQLite DB Files (*.db,*.db3,*.sqlite)|*.db;*.db3;*.sqlite"
                                         << QStringList{"SQLite DB Files (*.db *.db3 *.sqlite)"};
        QTest::newRow("caption without patterns")
            << "Access files|*.mdb;*.accdb" << QStringList{"Access files (*.mdb *.accdb)"};
        QTest::newRow("caption only") << "Everything" << QStringList{"Everything (*)"};
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("trailing bar") << "Text (*.txt)|*.txt|" << QStringList{"Text (*.txt)"};
    }
    void filterStringsBecomeQtFilters()
    {
        QFETCH(QString, windows);
        QFETCH(QStringList, qt);
        QCOMPARE(QtFilterList(windows), qt);
        // The single-string form is the same list joined with ";;", the separator Qt file dialogs
        // use.
        QCOMPARE(QtFilterString(windows), qt.join(";;"));
    }

    void scriptedPromptsAnswerInOrderAndRecordTheUnexpected()
    {
        // Scripted answers are used in the order they were queued, and each prompt call is
        // recorded in Calls with its arguments.
        TScopedScriptedPrompts prompts;
        prompts->ExpectQuestion(QMessageBox::No);
        prompts->ExpectText(TPromptKind::SaveFile, "/tmp/a.sql");
        prompts->ExpectText(TPromptKind::InputText, "typed");
        QCOMPARE(Prompt()->Question(nullptr, "Confirm", "Save?", QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes),
                 QMessageBox::No);
        QCOMPARE(Prompt()->SaveFile(nullptr, "Save As", "x.sql", "Sql file (*.sql)|*.sql", "sql"),
                 QStringLiteral("/tmp/a.sql"));
        bool ok = false;
        QCOMPARE(Prompt()->InputText(nullptr, "Name", "Table name", "t1", &ok), QStringLiteral("typed"));
        QVERIFY(ok);
        QVERIFY(prompts->Unexpected.isEmpty());
        // Calls records the filter unconverted, as the caller passed it.
        QCOMPARE(prompts->Calls.at(1).filter, QStringLiteral("Sql file (*.sql)|*.sql"));
        QCOMPARE(prompts->Calls.at(1).defaultExt, QStringLiteral("sql"));
        QCOMPARE(prompts->Calls.at(2).value, QStringLiteral("t1"));

        // Nothing scripted: recorded as unexpected and answered as a cancel.
        QCOMPARE(
            Prompt()->Question(nullptr, "Confirm", "Delete?", QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok),
            QMessageBox::Cancel);
        // The wrong kind is unexpected as well.
        prompts->Expect(TPromptKind::Information);
        // Information was scripted but an OpenFile came, so the call is recorded as unexpected and
        // answered with an empty path.
        QVERIFY(Prompt()->OpenFile(nullptr, "Open", "", "", "").isEmpty());
        // Two unexpected calls: the unscripted question and the OpenFile of the wrong kind.
        QCOMPARE(prompts->Unexpected.size(), 2);
        QVERIFY(prompts->Unexpected.at(0).contains("Delete?"));
        QVERIFY(prompts->Unexpected.at(1).contains("expected Information"));
    }

    void scopedPromptsPutThePreviousServiceBack()
    {
        // The scoped object swaps in its own service while it lives, and its destructor restores
        // the one that was there before.
        IPromptService *before = Prompt();
        {
            TScopedScriptedPrompts prompts;
            QVERIFY(Prompt() != before);
        }
        QCOMPARE(Prompt(), before);
    }

    void guardReportsFailuresAndGoesOn()
    {
        TScopedScriptedPrompts prompts;
        prompts->Expect(TPromptKind::Error);
        prompts->Expect(TPromptKind::Error);
        // Guard returns true when the action returns normally and false for any exception.
        QVERIFY(Guard([] {}));
        // The second argument becomes the box title; without it the title is "Error", as
        // Calls.at(1) shows.
        QVERIFY(!Guard([] { throw EDatabaseError("server gone"); }, "Cannot Connect."));
        QVERIFY(!Guard([] { throw std::runtime_error("bad alloc-ish"); }));
        // The silent abort is not reported.
        QVERIFY(!Guard([] { throw EAbort(); }));
        QVERIFY(prompts->Unexpected.isEmpty());
        // Three failures give two boxes, because the abort shows none.
        QCOMPARE(prompts->Calls.size(), 2);
        QCOMPARE(prompts->Calls.at(0).title, QStringLiteral("Cannot Connect."));
        QCOMPARE(prompts->Calls.at(0).text, QStringLiteral("server gone"));
        QCOMPARE(prompts->Calls.at(1).title, QStringLiteral("Error"));
        QCOMPARE(prompts->Calls.at(1).text, QStringLiteral("bad alloc-ish"));
    }

    void guardedSlotKeepsTheExceptionOutOfTheEventLoop()
    {
        TScopedScriptedPrompts prompts;
        prompts->Expect(TPromptKind::Error);
        QPushButton button("Run");
        int runs = 0;
        // The lambda runs under Guard, so its exception stops at the slot and the button still
        // works for the second click.
        GuardedConnect(&button, &QPushButton::clicked, &button, [&] {
            ++runs;
            throw Exception("command failed");
        });
        button.click();
        QCOMPARE(runs, 1);
        QCOMPARE(prompts->Last().text, QStringLiteral("command failed"));

        // An installed handler takes the place of the box.
        QStringList handled;
        // The handler receives the title and message; the title here is the default "Error", since
        // no title was given.
        SetCommandErrorHandler(
            [&](const QString &title, const QString &message) { handled << title + ": " + message; });
        button.click();
        // Cleared before the comparison so that a failing check does not leave the handler
        // installed.
        SetCommandErrorHandler({});
        QCOMPARE(handled, QStringList{"Error: command failed"});
        QVERIFY(prompts->Unexpected.isEmpty());
    }

    void programHandlerLogsReportsAndClearsTheCapturedErrors()
    {
        TExceptionStat::BeginCapture();
        InstallCommandErrorHandler();
        QStringList reports;
        bool capturedWhenReported = false;
        SetExceptionReportHandler([&](const QString &m) {
            reports << m;
            // Read inside the handler because the captured errors are cleared once the report
            // returns.
            capturedWhenReported = TExceptionStat::HasErrors();
        });
        // Nothing is scripted, so any box would show up in Unexpected; the installed handler
        // reports instead of showing one.
        TScopedScriptedPrompts prompts;
        QVERIFY(!Guard([] { throw Exception("disk full"); }, "Save"));
        SetCommandErrorHandler({});
        SetExceptionReportHandler({});
        // Logged at error level (captured), reported, then cleared.
        QVERIFY(capturedWhenReported);
        QVERIFY(!TExceptionStat::HasErrors());
        TExceptionStat::EndCapture();
        QVERIFY(prompts->Unexpected.isEmpty());
        QCOMPARE(reports, QStringList{"disk full"});
    }

    // A refusal the user can act on is a warning box, whatever handler the
    // program installed; a genuine failure still goes to the report.
    void aRefusalIsAWarningNotAnErrorReport()
    {
        InstallCommandErrorHandler();
        QStringList reports;
        SetExceptionReportHandler([&](const QString &m) { reports << m; });
        TScopedScriptedPrompts prompts;
        prompts->Expect(TPromptKind::Warning);
        // ERefusal gives one warning box titled with the program name, while EConvertError goes to
        // the report and shows no box.
        QVERIFY(!Guard([] { throw ERefusal("Correct the value."); }));
        QVERIFY(!Guard([] { throw EConvertError("disk full"); }));
        SetCommandErrorHandler({});
        SetExceptionReportHandler({});
        QVERIFY(prompts->Unexpected.isEmpty());
        QCOMPARE(prompts->Calls.size(), 1);
        QCOMPARE(prompts->Last().title, QStringLiteral("Quorvane"));
        QCOMPARE(prompts->Last().text, QStringLiteral("Correct the value."));
        QCOMPARE(reports, QStringList{"disk full"});
    }

    // The real boxes show a message as it is written: a name such as "<p>"
    // in it is no markup.
    void theBoxesShowTheirTextAsItIs()
    {
        TQtPromptService boxes;
        const QString text = QStringLiteral("The text of <p> is split by <b>the</b> elements inside it.");
        QStringList shown;
        // Runs from a zero timer once the modal box's own event loop is running. It reads the
        // label, then closes the box with Ok so the blocking call returns.
        const auto look = [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
            QVERIFY(label);
            shown << QString::number(label->textFormat()) + ':' + label->text();
            // The screenshot is saved only for the first box, and only when the environment
            // variable names a folder.
            if (const QString folder = qEnvironmentVariable("QV_SCREENSHOT_DIR");
                !folder.isEmpty() && shown.size() == 1)
                SaveScreenshot(box, folder + QStringLiteral("/message-box-plain-text.png"));
            box->done(QMessageBox::Ok);
        };
        // Armed before each call, because Message and Question do not return until their box is
        // closed.
        QTimer::singleShot(0, look);
        boxes.Message(nullptr, TPromptKind::Warning, QStringLiteral("Quorvane"), text);
        QTimer::singleShot(0, look);
        boxes.Question(nullptr, QStringLiteral("Quorvane"), text, QMessageBox::Ok, QMessageBox::Ok);
        // Each entry is the label's text format number, a colon and the text, so the check also
        // proves PlainText was used.
        const QString plain = QString::number(Qt::PlainText) + ':' + text;
        QCOMPARE(shown, (QStringList{plain, plain}));
    }

    void busyCursorIsRestoredOnEveryPath()
    {
        QVERIFY(!QApplication::overrideCursor());
        {
            TBusyCursor busy;
            QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        QVERIFY(!QApplication::overrideCursor());
        TScopedScriptedPrompts prompts;
        prompts->Expect(TPromptKind::Error);
        // The busy cursor is destroyed during unwinding, before Guard handles the exception, so
        // the override cursor is gone afterwards.
        Guard([] {
            TBusyCursor busy;
            throw Exception("failed while busy");
        });
        QVERIFY(!QApplication::overrideCursor());
    }

    void screenshotIsAPngOfTheWindow()
    {
        QLabel label("Screenshot");
        label.resize(120, 40);
        // The sub folder does not exist yet, so the save must create it for the image to load.
        const QString file = testenv::makeTempDir("shot") + "/sub/label.png";
        SaveScreenshot(&label, file);
        QImage image(file, "PNG");
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(), label.grab().size());
        try {
            // Nothing can be created under /proc, so SaveScreenshot throws EInOutError with the
            // path quoted in its message.
            SaveScreenshot(&label, "/proc/no-such-place/x.png");
            QFAIL("no error for an unwritable file");
        } catch (const EInOutError &e) {
            QCOMPARE(e.message(), QStringLiteral("Can not save the screenshot \"/proc/no-such-place/x.png\"."));
        }
    }
};

QV_UI_TEST_MAIN(GuiGroundworkTest)
#include "guigroundwork_test.moc"
