// The scheduler layer and the "Task Scheduler" list over a stand-in crontab
// command (a script keeping the table in a file), never the user's crontab:
// add, list and remove a line with the other lines kept, schedules checked,
// and "Create && Schedule Task" from the batch-file dialog.
#include "db/UDBLogonOption.h"
#include "lob/UTaskScheduler.h"
#include "lob/UVarnell.h"
#include "support/ScriptedPrompts.h"
#include "support/TaskFormFixture.h"
#include "support/UiTestMain.h"
#include "ui/taskforms/ULogonBatchFileCreateDlg.h"
#include "ui/taskforms/UTaskSchedulerForm.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTreeWidget>

using namespace taskforms;

// Tests for TTaskScheduler and the task scheduler list. useStandIn points SetCrontabCommand at a
// shell script that keeps the crontab in a temporary file, so every test reads and changes only
// that file and can compare it byte for byte. TTaskScheduler works through that command: Tasks
// reads with "-l", and Add and Remove read the table again and write it whole through "-". The
// form and the batch-file dialog go through the same calls, with ScriptedPrompts supplying the
// file, the schedule and the confirmations. One test replaces the script to make the second read
// hang, fail or die, and checks that nothing is written.
class TaskSchedulerTest : public QObject {
    Q_OBJECT
    QString m_table; // the stand-in's crontab file

    // With hasTable false no file exists, and "-l" exits 1 with "no crontab for $USER", as crontab
    // does when a user has no table.
    void useStandIn(const QByteArray &initial, bool hasTable = true)
    {
        const QString dir = testenv::makeTempDir("cron");
        m_table = dir + "/table";
        if (hasTable)
            writeAll(m_table, initial);
        const QString script = dir + "/crontab";
        // "-l" prints the file, "-" replaces it with standard input, and any other argument exits
        // 2.
        writeAll(script,
                 "#!/bin/sh\n"
                 "case \"$1\" in\n"
                 "  -l) [ -f '"
                     + m_table.toLocal8Bit()
                     + "' ] || { echo \"no crontab for $USER\" >&2; exit 1; }\n"
                       "      cat '"
                     + m_table.toLocal8Bit()
                     + "' ;;\n"
                       "  -) cat > '"
                     + m_table.toLocal8Bit()
                     + "' ;;\n"
                       "  *) echo \"usage\" >&2; exit 2 ;;\n"
                       "esac\n");
        // The script must be executable by its owner to be run as the command.
        QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        TTaskScheduler::SetCrontabCommand(script);
    }

private slots:
    void addListAndRemoveKeepTheOtherLines()
    {
        useStandIn("# mine\nMAILTO=me\n*/5 * * * * /usr/bin/true\n");
        // Only the job line counts; the comment and MAILTO lines are kept but not listed.
        QCOMPARE(TTaskScheduler::Tasks().size(), 1);
        const TScheduledTask added = TTaskScheduler::Add(" 30  2 * * 1-5 ", "/home/u/my tasks/it's 100%.sh");
        // Spaces in the schedule are trimmed and collapsed. The command is single-quoted, with '
        // written as '\'' and % escaped as \%, because cron reads an unescaped % in a command as a
        // newline.
        QCOMPARE(added.Line, QStringLiteral("30 2 * * 1-5 '/home/u/my tasks/it'\\''s 100\\%.sh'"));
        QCOMPARE(readAll(m_table),
                 QByteArray("# mine\nMAILTO=me\n*/5 * * * * /usr/bin/true\n") + added.Line.toUtf8() + "\n");
        const QList<TScheduledTask> tasks = TTaskScheduler::Tasks();
        QCOMPARE(tasks.size(), 2);
        QCOMPARE(tasks[1].Schedule, QStringLiteral("30 2 * * 1-5"));
        QCOMPARE(tasks[1].Command, added.Command);
        TTaskScheduler::Add("@daily", "/x.sh");
        QCOMPARE(TTaskScheduler::Tasks().constLast().Schedule, QStringLiteral("@daily"));
        TTaskScheduler::Remove(added.Line);
        QCOMPARE(readAll(m_table), QByteArray("# mine\nMAILTO=me\n*/5 * * * * /usr/bin/true\n@daily '/x.sh'\n"));
        // Removing a line that is no longer in the table throws.
        QVERIFY_THROWS_EXCEPTION(Exception, TTaskScheduler::Remove(added.Line));
    }

    void noCrontabYetIsAnEmptyList()
    {
        useStandIn({}, false);
        QVERIFY(TTaskScheduler::Tasks().isEmpty());
        TTaskScheduler::Add("0 3 * * *", "/a.sh");
        // With no table yet, Add writes a table holding just its own line.
        QCOMPARE(readAll(m_table), QByteArray("0 3 * * * '/a.sh'\n"));
    }

    void badSchedulesAndAFailingCommandAreRefused()
    {
        useStandIn("1 1 * * * /keep\n");
        // The rejected schedules are empty, four fields, six fields, an unknown @ word, and a
        // field holding shell text.
        for (const char *bad : {"", "* * * *", "0 2 * * * *", "@sometimes", "0 2 * * $(rm)"})
            QVERIFY2(!TTaskScheduler::CheckSchedule(bad).isEmpty(), bad);
        QVERIFY_THROWS_EXCEPTION(Exception, TTaskScheduler::Add("0 2 * *", "/a.sh"));
        // A newline in the command would write a second crontab line, so Add throws.
        QVERIFY_THROWS_EXCEPTION(Exception, TTaskScheduler::Add("0 2 * * *", "/a\n* * * * * /evil"));
        // Neither refused Add touched the table.
        QCOMPARE(readAll(m_table), QByteArray("1 1 * * * /keep\n"));
        TTaskScheduler::SetCrontabCommand("/no/such/crontab");
        try {
            TTaskScheduler::Tasks();
            QFAIL("no error for a missing crontab command");
        } catch (const Exception &e) {
            // The error names the command that could not be run.
            QVERIFY2(e.message().contains("/no/such/crontab"), qPrintable(e.message()));
        }
    }

    // The second "crontab -l" (the one Add reads before writing back) goes wrong after the list was shown.
    void addStopsWhenTheReadDoesNotComeBackWhole_data()
    {
        QTest::addColumn<QByteArray>("secondRead"); // shell text of the second "-l"
        QTest::addColumn<QString>("message");
        QTest::newRow("hangs after part of the table")
            << QByteArray("head -n 1 \"$table\"; exec sleep 60")
            << "did not finish within 0.3 seconds; the crontab was not changed";
        QTest::newRow("fails") << QByteArray("head -n 1 \"$table\"; echo 'crontab: cannot open' >&2; exit 1")
                               << "crontab: cannot open";
        // The expected text is empty, so this row is judged only by the command name in the
        // message and by the untouched table.
        QTest::newRow("killed") << QByteArray("head -n 1 \"$table\"; kill -9 $$") << "";
    }
    void addStopsWhenTheReadDoesNotComeBackWhole()
    {
        QFETCH(QByteArray, secondRead);
        QFETCH(QString, message);
        const QByteArray table = "# mine\n1 1 * * * /keep\n2 2 * * * /keep-too\n";
        useStandIn(table);
        const QString dir = QFileInfo(m_table).absolutePath();
        // The first "-l" leaves a .read marker, so every later "-l" runs secondRead before
        // printing. "-" leaves a .written marker, so a write can be detected.
        writeAll(dir + "/crontab",
                 "#!/bin/sh\n"
                 "table='"
                     + m_table.toLocal8Bit()
                     + "'\n"
                       "case \"$1\" in\n"
                       "  -l) if [ -f \"$table.read\" ]; then "
                     + secondRead
                     + "; fi\n"
                       "      touch \"$table.read\"; cat \"$table\" ;;\n"
                       "  -) touch \"$table.written\"; cat > \"$table\" ;;\n"
                       "esac\n");
        // 300 ms gives the "0.3 seconds" in the hang message. The guard sets the timeout back to 0
        // when the test ends.
        TTaskScheduler::SetTimeout(300);
        const auto restore = qScopeGuard([] { TTaskScheduler::SetTimeout(0); });
        ScriptedPrompts prompts;
        // The prompts are answered in order: the script path, the schedule, then the error shown
        // when Add fails.
        prompts->ExpectText(TPromptKind::OpenFile, "/new.sh");
        prompts->ExpectText(TPromptKind::InputText, "15 1 * * 0");
        prompts->Expect(TPromptKind::Error);
        TTaskSchedulerForm form;
        // Refresh makes the first, clean read, and it lists two tasks.
        form.Refresh();
        form.show();
        QCOMPARE(form.lvTasks->topLevelItemCount(), 2);
        QElapsedTimer clock;
        clock.start();
        form.btnAdd->click();
        // Returning within 10 s shows that the 60-second sleep was cut off by the timeout.
        QVERIFY(clock.elapsed() < 10000);
        QVERIFY2(prompts->Last().text.contains(message), qPrintable(prompts->Last().text));
        // The error names the command and the argument that failed.
        QVERIFY2(prompts->Last().text.contains(dir + "/crontab -l"), qPrintable(prompts->Last().text));
        QVERIFY(!QFile::exists(m_table + ".written"));
        // No write happened, so the table still holds all three lines.
        QCOMPARE(readAll(m_table), table);
    }

    void theListAddsAndRemoves()
    {
        useStandIn("5 4 * * * '/old.sh'\n");
        ScriptedPrompts prompts;
        prompts->ExpectText(TPromptKind::OpenFile, "/new job.sh");
        prompts->ExpectText(TPromptKind::InputText, "15 1 * * 0");
        // The Yes answer is the confirmation asked when a task is removed.
        prompts->ExpectQuestion(QMessageBox::Yes);
        TTaskSchedulerForm form;
        form.Refresh();
        form.show();
        QCOMPARE(form.windowTitle(), QStringLiteral("Task Scheduler"));
        QCOMPARE(form.lvTasks->topLevelItemCount(), 1);
        form.btnAdd->click();
        QCOMPARE(form.lvTasks->topLevelItemCount(), 2);
        QCOMPARE(form.lvTasks->topLevelItem(1)->text(0), QStringLiteral("15 1 * * 0"));
        // The command column shows the command as quoted in the crontab.
        QCOMPARE(form.lvTasks->topLevelItem(1)->text(1), QStringLiteral("'/new job.sh'"));
        form.lvTasks->setCurrentItem(form.lvTasks->topLevelItem(0));
        form.btnRemove->click();
        QCOMPARE(form.lvTasks->topLevelItemCount(), 1);
        // The first line, the old task, is removed and the added one stays.
        QCOMPARE(readAll(m_table), QByteArray("15 1 * * 0 '/new job.sh'\n"));
    }

    // Typed as names in the folder the program runs in: the script and the cron job start elsewhere.
    void relativeNamesAreWrittenAbsolute()
    {
        useStandIn("");
        const QString dir = testenv::makeTempDir("relative");
        QVERIFY(QDir().mkpath(dir + "/jobs"));
        const QString before = QDir::currentPath();
        // A relative session file and log file are resolved against this folder. The guard
        // restores the old current folder even if a check fails.
        QVERIFY(QDir::setCurrent(dir));
        const auto back = qScopeGuard([&] { QDir::setCurrent(before); });
        Backend sqlite{QStringLiteral("SQLite"), dir + "/s.db"};
        sqlite.makeTable("t", {"x"});
        sqlite.logon();
        ScriptedPrompts prompts;
        // Only the schedule is asked for; the script path comes from the session file.
        prompts->ExpectText(TPromptKind::InputText, "@daily");
        TLogonBatchFileCreateDlg dialog;
        TLogonOption *option = TVarnell::VarnellInstance()->DBObjectFactory->GetDBLogon()->GetLogonOption();
        dialog.SetOptions(option, option);
        dialog.SetParamName("task");
        dialog.SetSessionFile("jobs/t.elt");
        dialog.edtLogFile->setText("t.log");
        dialog.show();
        // Registers a handler for the scheduler list that btnScheduleTask opens, so the list is
        // closed and the click returns.
        onModal<TTaskSchedulerForm>([&](TTaskSchedulerForm *list) { list->btnClose->click(); });
        dialog.btnScheduleTask->click();
        QVERIFY(dialog.Result);
        // The script is named after the session file with .sh in place of .elt, and is added with
        // its absolute path.
        QCOMPARE(readAll(m_table), ("@daily '" + dir + "/jobs/t.sh'\n").toUtf8());
        const QByteArray script = readAll(dir + "/jobs/t.sh");
        QVERIFY2(script.contains(("task=\"" + dir + "/jobs/t.elt\"").toUtf8()), script.constData());
        // The log file is made absolute from the current folder, not from the jobs folder.
        QVERIFY2(script.contains(("logfile=\"" + dir + "/t.log\"").toUtf8()), script.constData());
        // The session file is saved along with the script.
        QVERIFY(QFile::exists(dir + "/jobs/t.elt"));
    }

    void createAndScheduleTaskAddsTheBatchFile()
    {
        useStandIn("");
        const QString dir = testenv::makeTempDir("sched");
        Backend sqlite{QStringLiteral("SQLite"), dir + "/s.db"};
        sqlite.makeTable("t", {"x"});
        sqlite.logon();
        ScriptedPrompts prompts;
        prompts->ExpectText(TPromptKind::InputText, "@weekly");
        TLogonBatchFileCreateDlg dialog;
        TLogonOption *option = TVarnell::VarnellInstance()->DBObjectFactory->GetDBLogon()->GetLogonOption();
        dialog.SetOptions(option, option);
        dialog.SetParamName("task");
        dialog.SetSessionFile(dir + "/t.elt");
        dialog.show();
        bool listed = false;
        // The list must already show the new task when it opens.
        onModal<TTaskSchedulerForm>([&](TTaskSchedulerForm *list) {
            listed = list->lvTasks->topLevelItemCount() == 1
                && list->lvTasks->topLevelItem(0)->text(1) == "'" + dir + "/t.sh'";
            list->btnClose->click();
        });
        dialog.btnScheduleTask->click();
        QVERIFY(listed);
        QVERIFY(QFile::exists(dir + "/t.sh"));
        QCOMPARE(readAll(m_table), ("@weekly '" + dir + "/t.sh'\n").toUtf8());
        QVERIFY(dialog.Result);
    }
};

QV_UI_TEST_MAIN(TaskSchedulerTest)
#include "taskscheduler_test.moc"
