// The application dialogs: the start-a-task dialog once per run and its
// "Do not show on start", its recent-task menus and links, the about box and
// the log viewer.
#include "platform/UMruList.h"
#include "shell/ULog.h"
#include "shell/URegistryUtil.h"
#include "shell/USystemUtil.h"
#include "support/MainFormFixture.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnv.h"
#include "support/UiTestMain.h"
#include "ui/dialogs/UAboutBoxDialog.h"
#include "ui/dialogs/UAppSettings.h"
#include "ui/dialogs/ULogViewerForm.h"
#include "ui/dialogs/UVersionLabel.h"
#include "ui/mainwindow/UDialogFactory.h"
#include "ui/taskforms/UStartTaskDlg.h"

#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace {
// The registry key that the launch setting and both recent-task lists live under; the tests read
// and write values below it directly.
const QString kKey = QStringLiteral("Software\\Kelvaron\\Quorvane");

// Stands in for the main window's commands, logging each call as a short string so a test can
// compare the calls and their order.
struct RecordingCommands : IStartTaskCommands {
    QStringList calls;
    void StartImportLob() override { calls << "import"; }
    void StartExportLob() override { calls << "export"; }
    void LoadImportTask() override { calls << "load import"; }
    void LoadExportTask() override { calls << "load export"; }
    void OpenImportTaskFile(const QString &f) override { calls << "open import " + f; }
    void OpenExportTaskFile(const QString &f) override { calls << "open export " + f; }
};

QStringList menuTexts(QMenu *menu)
{
    QStringList texts;
    for (QAction *a : menu->actions())
        texts << a->text();
    return texts;
}
}

class AppDialogsTest : public QObject {
    Q_OBJECT
    ScriptedLogon m_logon;
    QString m_sqlite;

    // A run: a main window shown, its first-show log-on answered, and any
    // start-a-task dialog counted and closed; then a second log-on.
    void runCountingStartTask(int &shown)
    {
        shown = 0;
        // The timers of the answerModal watches are deleted by the guard when the run ends, so no
        // watch outlives the run, even if its dialog never appeared.
        QList<QPointer<QTimer>> watches;
        struct EndWatches {
            QList<QPointer<QTimer>> &watches;
            ~EndWatches() { qDeleteAll(watches); }
        } endWatches{watches};
        // Arms a watch for the next start-a-task dialog; the watch counts the dialog and closes it
        // with its Close button.
        const auto closeStartTask = [&shown, &watches] {
            watches << answerModal<TStartTaskDlg>([&shown](TStartTaskDlg *dialog) {
                ++shown;
                dialog->btnClose->click();
            });
        };
        // Armed before the window is shown, so a dialog that comes up during the first log-on is
        // caught.
        closeStartTask();
        TMainForm form;
        form.show();
        // Waits up to five seconds for the log-on to succeed or at least be asked for; a cancelled
        // log-on leaves the form logged off after one call.
        QTRY_VERIFY_WITH_TIMEOUT(form.IsLoggedOn() || m_logon.calls > 0, 5000);
        QTest::qWait(100);
        // Only a successful first log-on goes on: log off, arm the watch again, log on a second
        // time, log off. A second dialog would show here if it were shown per log-on rather than
        // once per run.
        if (form.IsLoggedOn()) {
            form.actLogoff->trigger();
            closeStartTask();
            form.actLogon->trigger();
            QTest::qWait(100);
            form.actLogoff->trigger();
        }
    }

private slots:
    void initTestCase()
    {
        // Registers the log-on forms, creates the application object and installs the scripted
        // log-on before any main window is built.
        RegisterLogonForms();
        TQuorvane::Instance();
        m_logon.install();
        m_sqlite = testenv::makeTempDir("db") + "/start.db";
        {
            // An empty file serves as the SQLite database of the log-ons; the scope closes it
            // before any test opens it.
            QFile f(m_sqlite);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
    }
    void cleanupTestCase()
    {
        // Removes the log-on dialog, then deletes the application object.
        TQuorvane::SetLogonDialog({});
        delete AppInstance;
    }

    void launchSettingReadsAsTheDesignSays()
    {
        struct Case {
            QString stored;
            bool show;
        };
        // Stored value paired with whether the dialog shows: only "-1", "1", "TRUE" and "2.5" hide
        // it, while empty, "0", "false" and "yes" all mean show.
        for (const Case &c : QList<Case>{{"", true},
                                         {"0", true},
                                         {"-1", false},
                                         {"1", false},
                                         {"TRUE", false},
                                         {"false", true},
                                         {"yes", true},
                                         {"2.5", false}}) {
            WriteRegString(kKey, "NotShowLaunch", c.stored);
            TAppSettings::Load();
            QVERIFY2(TAppSettings::ShowLaunch == c.show, qPrintable(c.stored));
        }
        // The key compares without case: one value, whatever its spelling.
        WriteRegString("software\\kelvaron\\QUORVANE", "notshowlaunch", "-1");
        TAppSettings::Load();
        QVERIFY(!TAppSettings::ShowLaunch);
        // Reset to empty, so later tests start with the dialog shown.
        WriteRegString(kKey, "NotShowLaunch", "");
    }

    void startTaskDialogOncePerRunAndNotAfterDoNotShow()
    {
        ScriptedPrompts prompts;
        WriteRegString(kKey, "NotShowLaunch", "");
        TAppSettings::Load();
        m_logon.sqlite(m_sqlite);
        m_logon.calls = 0;
        int shown = -1;
        runCountingStartTask(shown);
        // One dialog and two asked log-ons in the same run: the dialog shows once per run, not
        // once per log-on.
        QCOMPARE(shown, 1);
        QCOMPARE(m_logon.calls, 2);

        // A run whose first log-on was cancelled never shows it.
        m_logon.cancel();
        m_logon.calls = 0;
        // After the cancel the run stops after one log-on, so calls is 1 and no dialog shows.
        runCountingStartTask(shown);
        QCOMPARE(shown, 0);
        QCOMPARE(m_logon.calls, 1);

        // "Do not show on start", ticked in the dialog, is written at once.
        TMainForm form;
        RecordingCommands commands;
        {
            TStartTaskDlg dialog(&commands);
            QVERIFY(!dialog.chkNotShow->isChecked());
            // Each click writes at once: ticked stores "-1", unticked "0". The third click leaves
            // it ticked for the checks that follow.
            dialog.chkNotShow->click();
            QCOMPARE(ReadRegString(kKey, "NotShowLaunch"), QStringLiteral("-1"));
            dialog.chkNotShow->click();
            QCOMPARE(ReadRegString(kKey, "NotShowLaunch"), QStringLiteral("0"));
            dialog.chkNotShow->click();
        }
        // A new dialog reads the stored "-1" back as ticked.
        TStartTaskDlg again(&commands);
        QVERIFY(again.chkNotShow->isChecked());
        m_logon.sqlite(m_sqlite);
        // With "-1" stored, a whole run shows no dialog.
        runCountingStartTask(shown);
        QCOMPARE(shown, 0);
        TAppSettings::Load();
        QVERIFY(!TAppSettings::ShowLaunch);
        // Turns the dialog back on and saves that, so later tests see it again.
        TAppSettings::ShowLaunch = true;
        TAppSettings::Save();
    }

    void taskListButtonShowsTheDialogAnyTime()
    {
        ScriptedPrompts prompts;
        // Showing at launch is off, so every dialog in this test comes from the button.
        TAppSettings::ShowLaunch = false;
        m_logon.sqlite(m_sqlite);
        TMainForm form;
        // The button is disabled until a log-on succeeds and again after log-off.
        QVERIFY(!form.btnTaskList->isEnabled());
        form.actLogon->trigger();
        QVERIFY(form.btnTaskList->isEnabled());
        // Shown twice to prove the button works more than once; StartTaskShown stays false, since
        // the button's shows do not set it.
        for (int i = 0; i < 2; ++i) {
            bool shown = false;
            answerModal<TStartTaskDlg>([&shown](TStartTaskDlg *dialog) {
                shown = true;
                dialog->btnClose->click();
            });
            form.btnTaskList->click();
            QVERIFY(shown);
        }
        QVERIFY(!form.DialogFactory()->StartTaskShown);
        form.actLogoff->trigger();
        QVERIFY(!form.btnTaskList->isEnabled());
        TAppSettings::ShowLaunch = true;
    }

    void recentTaskMenusListTheTaskFiles()
    {
        ScriptedPrompts prompts;
        // Both lists are cleared first so leftover entries cannot appear, and again at the end so
        // none leak into later tests.
        TMruList exports(kKey + "\\ExportLobTasks");
        exports.Clear();
        TMruList imports(kKey + "\\ImportLobTasks");
        imports.Clear();
        {
            RecordingCommands commands;
            TStartTaskDlg empty(&commands);
            QCOMPARE(menuTexts(empty.pmImportTasks), QStringList());
            QCOMPARE(menuTexts(empty.pmExportTasks), QStringList());
        }
        // The entry added last comes first in the menu. An "&" in a path is doubled in the action
        // text so it is not read as a shortcut marker, while the action's data keeps the real
        // path.
        exports.AddString("/data/tasks/first.elt");
        exports.AddString("/data/R&D/second.elt");
        imports.AddString("/data/tasks/in.ilt");
        RecordingCommands commands;
        TStartTaskDlg dialog(&commands);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Start a task - Quorvane"));
        QCOMPARE(dialog.btnExportTasks->menu(), dialog.pmExportTasks);
        QCOMPARE(dialog.btnExportTasks->text(), QStringLiteral("..."));
        QList<QAction *> items = dialog.pmExportTasks->actions();
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[0]->data().toString(), QStringLiteral("/data/R&D/second.elt"));
        QCOMPARE(items[0]->text(), QStringLiteral("/data/R&&D/second.elt"));
        QCOMPARE(items[1]->data().toString(), QStringLiteral("/data/tasks/first.elt"));
        QCOMPARE(menuTexts(dialog.pmImportTasks), QStringList{"/data/tasks/in.ilt"});

        dialog.show();
        // Choosing a recent task opens that file through the commands and closes the dialog.
        items[0]->trigger();
        QCOMPARE(commands.calls, QStringList{"open export /data/R&D/second.elt"});
        QVERIFY(!dialog.isVisible());

        // The links call the main window's commands, then close.
        commands.calls.clear();
        // Each link must close the dialog; the five links and the import-tasks button together
        // give the five calls checked below, in order.
        for (QLabel *link : {dialog.alblNewImportLob, dialog.alblNewExportLob, dialog.alblLoadImportTask,
                             dialog.alblLoadExportTask, dialog.alblEditLob}) {
            dialog.show();
            emit link->linkActivated("#");
            QVERIFY(!dialog.isVisible());
        }
        dialog.show();
        dialog.btnImportTasks->click();
        // The extra parentheses keep the braced list's commas from splitting the macro arguments.
        QCOMPARE(commands.calls, (QStringList{"import", "export", "load import", "load export", "load import"}));
        exports.Clear();
        imports.Clear();
    }

    void aCommandThatFailsLeavesTheDialogOpen()
    {
        ScriptedPrompts prompts;
        TMainForm form;
        // Built on a real main window, so the link runs the window's own command instead of a
        // recorder.
        TStartTaskDlg dialog(&form);
        dialog.show();
        // The import form is not in this build: its command fails with a message.
        prompts->Expect(TPromptKind::Error);
        emit dialog.alblNewImportLob->linkActivated("#");
        // Once its command has failed with this message, the dialog must stay visible.
        QCOMPARE(prompts->Last().text, QStringLiteral("The import form is not available in this build."));
        QVERIFY(dialog.isVisible());
    }

    void aboutBox()
    {
        ScriptedPrompts prompts;
        QString product, version, copyright, comments, type, link;
        // The watch reads and closes the modal box while ShowAbout blocks; the values are captured
        // here and compared once it returns.
        answerModal<TAboutBox>([&](TAboutBox *box) {
            product = box->ProductName->text();
            version = box->VersionLabel1->text();
            copyright = box->Copyright->text();
            comments = box->Comments->text();
            type = box->HyperType->text();
            link = box->HyperLink1->text();
            QCOMPARE(box->windowTitle(), QStringLiteral("About"));
            box->OKButton->click();
        });
        TDialogFactory factory(nullptr);
        factory.ShowAbout();
        QCOMPARE(product, "Quorvane (" + GetAppArch() + ")");
        // The running executable's version: the build constant.
        QCOMPARE(version, QStringLiteral("Version 1.0 (Release 0 Build 0)"));
        QCOMPARE(copyright, "Copyright (C) 2009-" + QDate::currentDate().toString("yyyy") + " Kelvaron");
        QCOMPARE(comments, QString());
        QCOMPARE(type, QString());
        QCOMPARE(link, QString());
    }

    // A link that nothing can open says so, named, under the program's title.
    void aboutBoxLinkThatCannotBeOpenedSaysSo()
    {
        ScriptedPrompts prompts;
        TAboutBox box;
        TAboutBoxDialog about;
        about.HyperType = QStringLiteral("Homepage:");
        // A made-up scheme that no handler opens drives the link into its failure path.
        about.URL = QStringLiteral("qv-no-such-scheme:home");
        about.Fill(&box);
        prompts->Expect(TPromptKind::Error);
        emit box.HyperLink1->linkActivated(QStringLiteral("#"));
        // Exactly one prompt, the error, titled with the program's name.
        QCOMPARE(prompts->Calls.size(), 1);
        QCOMPARE(prompts->Last().title, QStringLiteral("Quorvane"));
        QCOMPARE(prompts->Last().text, QStringLiteral("Can not open \"qv-no-such-scheme:home\"."));
    }

    void versionLabelSplitsTheExecutablesVersion()
    {
        TVersionLabel label;
        label.SetFileName(QCoreApplication::applicationFilePath());
        // The running executable: the build's version constant.
        QCOMPARE(label.FileName(), QCoreApplication::applicationFilePath());
        QCOMPARE(label.text(), QStringLiteral("Version 1.0 (Release 0 Build 0)"));
        // The four version parts fill %1 to %4 in order: here 1, 0, 0 and 0.
        label.SetMask("%1-%2-%3-%4");
        QCOMPARE(label.text(), QStringLiteral("1-0-0-0"));
    }

    void logViewerShowsTheDebugLogNewestLast()
    {
        // One info line and one debug line are logged. The viewer must show both, older first, and
        // end with the debug line after its "[debug]" tag and a tab.
        TLog::GlobalLogger()->LogInfo("older line of the log viewer test");
        TLog::GlobalLogger()->LogDebug("newest line of the log viewer test");
        TLogViewerForm form;
        form.LoadLog();
        QCOMPARE(form.windowTitle(), QStringLiteral("Log"));
        const QString text = form.memLog->toPlainText();
        QVERIFY(text.indexOf("older line") < text.indexOf("newest line"));
        QVERIFY(text.trimmed().endsWith("[debug]\tnewest line of the log viewer test"));
    }
};

QV_UI_TEST_MAIN(AppDialogsTest)
#include "appdialogs_test.moc"
