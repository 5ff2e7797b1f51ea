// The main window with the task forms installed: logged on, its Import LOB,
// Export LOB, Merge, Create Batch File, Scheduled Tasks and Options commands
// are on and open their windows over it, the table forms on the database's
// tables.
#include "app/UWindowWiring.h"
#include "lob/UTaskScheduler.h"
#include "support/MainFormFixture.h"
#include "support/ScriptedPrompts.h"
#include "support/TaskFormFixture.h"
#include "support/UiTestMain.h"
#include "ui/dialogs/UAppSettings.h"
#include "ui/dialogs/UVarnellOptionDlg.h"
#include "ui/mainwindow/UVarnellFormManager.h"
#include "ui/taskforms/ULobExportForm.h"
#include "ui/taskforms/ULobImportForm.h"
#include "ui/taskforms/ULobMergeForm.h"
#include "ui/taskforms/ULobTaskFormOpeners.h"
#include "ui/taskforms/ULogonBatchFileCreateDlg.h"
#include "ui/taskforms/UTaskSchedulerForm.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace taskforms;

class MainFormTasksTest : public QObject {
    Q_OBJECT
    ScriptedLogon m_logon;

private slots:
    void initTestCase()
    {
        // Install the scripted logon, the task form openers and the window wiring once for the
        // whole run, before any TMainForm is built; cleanupTestCase clears the same hooks
        // afterwards.
        m_logon.installOnApp();
        LobTaskForms::Install();
        WireWindowFamilies();
        // The list reads a stand-in, never the user's crontab.
        const QString dir = testenv::makeTempDir("cron");
        // The script exits successfully with no output when called with -l, so the task list reads
        // as empty; for any other call it reads and discards stdin.
        writeAll(dir + "/crontab", "#!/bin/sh\n[ \"$1\" = -l ] && exit 0\ncat >/dev/null\n");
        // Owner read and execute permission is enough for the scheduler to run the script as its
        // crontab command.
        QFile::setPermissions(dir + "/crontab", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        TTaskScheduler::SetCrontabCommand(dir + "/crontab");
    }
    void cleanupTestCase()
    {
        // Clear the logon dialog and the opener table so no hook set up in initTestCase outlives
        // the test run.
        TQuorvane::SetLogonDialog({});
        TVarnellFormManager::Openers() = {};
        delete AppInstance;
    }

    void theCommandsOpenTheTaskWindows()
    {
        Backend db{QStringLiteral("SQLite"), testenv::makeTempDir("mainform") + "/pics.db"};
        // The expected texts below name table "pics" and LOB field "data", so the forms pick them
        // up from this database.
        db.makeTable("pics", {"a", "b"});
        ScriptedPrompts prompts;
        TMainForm form;
        form.show();
        m_logon.logOnSqlite(form, db.sqliteFile);
        // Every task command must be enabled once logged on; the object name in the failure
        // message tells which one was not.
        for (QAction *a : {form.actImportLob, form.actExportLob, form.actMergeLOBs, form.actOpenImportTask,
                           form.actOpenExportTask, form.actCreateBatchFile, form.ScheduledTasks1, form.Options1})
            QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));

        QStringList seen;
        // Each answerModal handler is registered before its trigger, because the trigger runs the
        // window modally and only returns after the handler closes it.
        answerModal<TLobExportForm>([&](TLobExportForm *f) {
            seen << f->windowTitle() + ":" + f->cbTable->currentText() + ":" + f->cbLobField->currentText();
            QCOMPARE(f->parentWidget(), &form);
            f->close();
        });
        form.actExportLob->trigger();
        answerModal<TLobImportForm>([&](TLobImportForm *f) {
            seen << f->windowTitle() + ":" + f->cbTable->currentText();
            f->close();
        });
        form.actImportLob->trigger();
        answerModal<TLobMergeForm>([&](TLobMergeForm *f) {
            seen << f->windowTitle() + ":" + f->cbLobField->currentText();
            f->close();
        });
        form.actMergeLOBs->trigger();
        answerModal<TLogonBatchFileCreateDlg>([&](TLogonBatchFileCreateDlg *d) {
            seen << d->windowTitle() + ":" + d->lblSessionFile->text() + ":" + d->edtSessionFile->text() + ":"
                    + QString::number(d->lblSourceDBType->text().endsWith(" (Source DB)"));
            d->btnCancel->click();
        });
        form.actCreateBatchFile->trigger();
        answerModal<TTaskSchedulerForm>([&](TTaskSchedulerForm *t) {
            seen << t->windowTitle();
            t->btnClose->click();
        });
        form.ScheduledTasks1->trigger();
        answerModal<TVarnellOptionDlg>([&](TVarnellOptionDlg *o) {
            seen << o->windowTitle();
            o->btnCancelBtn->click();
        });
        form.Options1->trigger();
        // Entries follow trigger order. In "Create Batch File:Task File::1" the session file edit
        // is empty, and the trailing 1 is the true check that the source DB label ends with "
        // (Source DB)".
        QCOMPARE(seen,
                 (QStringList{"Export Lob:pics:data", "Import Lob:pics", "Merge LOBs to a file:data",
                              "Create Batch File:Task File::1", "Task Scheduler", "Options"}));
        form.actLogoff->trigger();
    }

    // Load Task with a file that is gone (a recent entry, a typed name), or
    // one that holds another kind's task: told, instead of an empty form
    // that says nothing of it.
    void aTaskFileThatIsGoneIsToldAndOpensNoForm()
    {
        Backend db{QStringLiteral("SQLite"), testenv::makeTempDir("gone") + "/g.db"};
        db.makeTable("pics", {"a"});
        const QString gone = QFileInfo(db.sqliteFile).path() + "/gone.ilt";
        ScriptedPrompts prompts;
        TMainForm form;
        form.show();
        m_logon.logOnSqlite(form, db.sqliteFile);
        // The open-file prompt answers with a path that does not exist, and the error prompt that
        // follows is expected.
        prompts->ExpectText(TPromptKind::OpenFile, gone);
        prompts->Expect(TPromptKind::Error);
        bool opened = false;
        // The watch is kept so it can be deleted once the import form has failed to open;
        // otherwise it would still be waiting when the next window appears.
        const QPointer<QTimer> watch = answerModal<TLobImportForm>([&](TLobImportForm *f) {
            opened = true;
            f->close();
        });
        form.actOpenImportTask->trigger();
        QVERIFY(!opened);
        QCOMPARE(prompts->Last().text, "The task file \"" + gone + "\" does not exist.");
        // A failed load must not create the missing file.
        QVERIFY(!QFile::exists(gone));
        delete watch.data();

        const QString other = QFileInfo(db.sqliteFile).path() + "/export.ilt";
        // A CRLF task file with only an [Export] section, which the import command must refuse.
        const QByteArray exportTask = "[Export]\r\nTable=pics\r\nLobField=data\r\n";
        writeAll(other, exportTask);
        prompts->ExpectText(TPromptKind::OpenFile, other);
        prompts->Expect(TPromptKind::Error);
        const QPointer<QTimer> watch2 = answerModal<TLobImportForm>([&](TLobImportForm *f) {
            opened = true;
            f->close();
        });
        form.actOpenImportTask->trigger();
        QVERIFY(!opened);
        QCOMPARE(prompts->Last().text,
                 "The task file \"" + other + "\" holds no [Import] section: it is no task of this kind.");
        // Refusing the file leaves its bytes unchanged.
        QCOMPARE(readAll(other), exportTask);
        delete watch2.data();
        form.actLogoff->trigger();
    }
};

QV_UI_TEST_MAIN(MainFormTasksTest)
#include "mainformtasks_test.moc"
