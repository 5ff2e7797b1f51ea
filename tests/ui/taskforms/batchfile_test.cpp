// Saving tasks and making batch files: the save dialog's file-name rules,
// "Save && Make Batch File" from the export form, the task file with its
// logon sections (owner-only) and the executable script, which run as they
// are reproduce the export, also from a folder named with blanks, $ and a
// double quote; the checks of the batch dialog; every password masked.
#include "db/UDBLogonOption.h"
#include "db/adapters/postgres/UPostgresDBLogonOption.h"
#include "lob/UBatchOptions.h"
#include "lob/ULobExportSession.h"
#include "lob/ULogonBatchOptions.h"
#include "lob/USessionManager.h"
#include "lob/UVarnell.h"
#include "support/ScriptedPrompts.h"
#include "support/TaskFormFixture.h"
#include "support/UiTestMain.h"
#include "ui/taskforms/ULobExportForm.h"
#include "ui/taskforms/ULogonBatchFileCreateDlg.h"
#include "ui/taskforms/USessionSaveDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QToolButton>

using namespace taskforms;

// Each test drives the forms as a user does: the export form's Save Task button, the save dialog
// and the batch dialog. It then checks the files they write, and for one data row runs the script
// they made.
class BatchFileTest : public QObject {
    Q_OBJECT
    Backend m_sqlite{QStringLiteral("SQLite"), QString()};
    // Made into a table and logged on only by the PostgreSQL row of theScriptRunsTheTaskAsSaved;
    // every other test works on m_sqlite.
    Backend m_pg{QStringLiteral("PostgreSQL"), QString()};
    // Every file the batch dialog asks to open in an editor. The OpenInEditor hook set in
    // initTestCase adds to it and reports success, so a test can check which file would have been
    // shown.
    QStringList m_opened;

    // Export form -> Save Task -> "Save && Make Batch File" -> batch dialog OK.
    // Gives the task file; the export goes by serial number to out.
    QString saveWithBatch(const QString &schema, const QString &table, const QString &taskFile, const QString &out,
                          QStringList *labels = nullptr)
    {
        // Scoped to this call. Its one expected information message is read back below as the last
        // prompt.
        ScriptedPrompts prompts;
        prompts->Expect(TPromptKind::Information); // "File ... Created."
        // A fresh form for each call. SelectTable and the folder are set before the save, so the
        // task file holds this table and this output folder.
        auto form = std::make_unique<TLobExportForm>();
        form->InitLists();
        form->SelectTable(schema, table);
        form->deSaveTo->setText(out);
        bool saveSeen = false, batchSeen = false;
        // Set up before the click: btnSave opens the save dialog modally, and the click returns
        // only after it and the batch dialog have closed.
        onModal<TSessionSaveDlg>(
            [&](TSessionSaveDlg *d) {
                // Typed without an extension. The saver adds ".elt", as
                // theScriptRunsTheTaskAsSaved checks with "docs" becoming "docs.elt".
                d->edtSessionFile->setText(taskFile);
                // This button saves the task and then opens the batch dialog, which the second
                // handler answers.
                d->btnBatch->click();
            },
            &saveSeen);
        // Runs when the batch dialog appears, which happens only after the save dialog has written
        // the task.
        onModal<TLogonBatchFileCreateDlg>(
            [&](TLogonBatchFileCreateDlg *d) {
                // Read before OK, while the dialog is still up. The caller reads them by position:
                // 0 the task label, 1 the task file, 2 the log, 3 the script, 4 the source type, 5
                // the source option string, 6 the target type.
                if (labels)
                    *labels = {d->lblSessionFile->text(),  d->edtSessionFile->text(),
                               d->edtLogFile->text(),      d->edtBatchFile->text(),
                               d->lblSourceDBType->text(), d->lblSourceDBOptionString->text(),
                               d->lblDestDBType->text()};
                // OK writes the script and shows the "Created" message checked below.
                d->btnOK->click();
            },
            &batchSeen);
        // Starts the whole chain. Both modal handlers run inside this click.
        form->btnSave->click();
        // Only a warning here. A missing dialog still fails the test, through the caller's checks
        // on the names and files.
        if (!saveSeen || !batchSeen)
            qWarning("dialogs seen: save %d batch %d", saveSeen, batchSeen);
        // Empty when no message came, so the comparison below then warns.
        const QString created = prompts->Calls.isEmpty() ? QString() : prompts->Last().text;
        // The expected message names the script: the task's folder, its complete base name and
        // ".sh", in native separators. For example, /t/run/tasks/docs.elt gives "File
        // /t/run/tasks/docs.sh Created.".
        if (created
            != "File "
                + QDir::toNativeSeparators(QFileInfo(taskFile).path() + "/" + QFileInfo(taskFile).completeBaseName()
                                           + ".sh")
                + " Created.")
            qWarning("message: %s", qPrintable(created));
        form->close();
        // The name the session was saved under. It is read after close, from the session the form
        // still holds.
        return form->Session()->FileName();
    }

    // Starts the script itself as the program, with no arguments. Its first line therefore chooses
    // the shell, and a folder name with blanks, $ or quotes needs no quoting here.
    static void runScript(const QString &script)
    {
        QProcess p;
        // start() with a program and an argument list takes the whole path as one program name and
        // does not split it at blanks.
        p.start(script, {});
        // Waits up to 60 s. A failed QVERIFY here returns from this helper only, and the caller's
        // checks on the output files then fail.
        QVERIFY(p.waitForFinished(60000));
        // NormalExit means the process was neither killed nor crashed. Its standard error becomes
        // the failure message.
        QVERIFY2(p.exitStatus() == QProcess::NormalExit, qPrintable(QString::fromLocal8Bit(p.readAllStandardError())));
    }

private slots:
    void initTestCase()
    {
        InstallTaskDialogs();
        // The program the batch line starts. anOrdinaryPathGivesTheLineUnchanged expects it,
        // quoted, at the front of the line.
        TBatchOptions::SetProgramFile(QStringLiteral(QV_BINARY));
        // Nothing is opened in a real editor. The file is recorded, and true reports it as opened.
        TLogonBatchFileCreateDlg::OpenInEditor = [this](const QString &file) {
            m_opened << file;
            return true;
        };
        // A new database file in a fresh temporary folder, so every run starts with the same three
        // rows.
        m_sqlite.sqliteFile = testenv::makeTempDir("batch") + "/batch.db";
        // Three rows. The script's run must give 1.dat to 3.dat with exactly these bytes.
        m_sqlite.makeTable("docs", {sample(1), sample(2), sample(3)});
    }
    // Runs before each test. It sets the logon back to SQLite after the PostgreSQL row has
    // switched it.
    void init() { m_sqlite.logon(); }

    void fileNameRules()
    {
        const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // Removed first, so the check two lines down proves that CompleteFileName creates the
        // folder.
        QDir(docs + "/Quorvane").removeRecursively();
        // A bare name goes into the program's folder under Documents, with the blank turned into
        // "_" and the extension added.
        QCOMPARE(TSessionSaver::CompleteFileName("my task", "elt"), docs + "/Quorvane/my_task.elt");
        QVERIFY(QFileInfo(docs + "/Quorvane").isDir());
        // A name with a folder keeps that folder, and the asked extension is added.
        QCOMPARE(TSessionSaver::CompleteFileName("/x/report", "ilt"), QStringLiteral("/x/report.ilt"));
        // A name that already ends in an extension keeps it, even though "ilt" was asked.
        QCOMPARE(TSessionSaver::CompleteFileName("/x/my report.elt", "ilt"), QStringLiteral("/x/my report.elt"));
        // A name of blanks only counts as no name.
        QString name = "  ";
        QCOMPARE(TSessionSaver::CheckSessionFile(name, "elt"), QStringLiteral("Please choose/enter Sessoin file."));
        // A path under /proc cannot be created, so the creation check fails.
        name = "/proc/no/such/task";
        const QString message = TSessionSaver::CheckSessionFile(name, "elt");
        // The message already names the completed file with ".elt", so the extension is added
        // before the creation is tried. The system's reason sits between the two checked ends and
        // is not compared.
        QVERIFY2(message.startsWith("Can not create Session file \"/proc/no/such/task.elt\": "), qPrintable(message));
        QVERIFY(message.endsWith(", please select another file."));
    }

    void theSaveDialogStaysOpenOnABadNameAndCancelKeepsTheOldFile()
    {
        ScriptedPrompts prompts;
        // The one message expected is the refusal of the emptied name.
        prompts->Expect(TPromptKind::Information);
        TLobExportSession task;
        const QString old = testenv::makeTempDir("old") + "/old.elt";
        task.Table = "docs";
        // Gives the task a file name, which the dialog later shows as its starting text.
        task.SaveToFile(old);
        // A change after the first save. The later Save call is what opens the dialog handled
        // below.
        task.Table = "changed";
        bool seen = false;
        onModal<TSessionSaveDlg>(
            [&](TSessionSaveDlg *d) {
                QCOMPARE(d->edtSessionFile->text(), old);
                d->edtSessionFile->clear();
                d->btnSave->click(); // refused: the message, the dialog stays
                QVERIFY(d->isVisible());
                // After the refusal, focus is back on the name field, ready for a new name.
                QCOMPARE(d->focusWidget(), d->edtSessionFile);
                d->btnCancel->click();
            },
            &seen);
        QVERIFY(TVarnell::VarnellInstance()->SessionManager->Save(task)); // the old file exists
        QVERIFY(seen);
        QCOMPARE(prompts->Last().text, QStringLiteral("Please choose/enter Sessoin file."));
        // Cancel leaves the task under its first file name.
        QCOMPARE(task.FileName(), old);
    }

    void theScriptRunsTheTaskAsSaved_data()
    {
        QTest::addColumn<bool>("postgres");
        QTest::addColumn<QString>("folder");
        QTest::newRow("SQLite") << false << "tasks";
        // A folder with characters that sh treats specially: blanks, $HOME, backticks, a backslash
        // and double quotes. The script must quote the path so that the run still finds the task.
        QTest::newRow("SQLite, blanks $ and a double quote") << false << "my tasks $HOME `x` \\ \"q\"";
        // "$1" would expand to a positional parameter if the script left it unquoted.
        QTest::newRow("PostgreSQL") << true << "pg tasks $1";
    }
    void theScriptRunsTheTaskAsSaved()
    {
        QFETCH(bool, postgres);
        QFETCH(QString, folder);
        // A reference to the backend under test. Only the PostgreSQL row makes its own table.
        const Backend &b = postgres ? m_pg : m_sqlite;
        QString table = QStringLiteral("docs");
        if (postgres) {
            // A unique name, so the table cannot meet one left by an earlier run. It is dropped at
            // the end.
            table = testenv::uniqueName("qvbat");
            b.makeTable(table, {sample(1), sample(2), sample(3)});
            // Logging on to PostgreSQL makes its logon the one the batch dialog shows and the task
            // file stores.
            b.logon();
        }
        // The folder name is appended as it stands, so every path below carries its special
        // characters.
        const QString dir = testenv::makeTempDir("run") + "/" + folder;
        QVERIFY(QDir().mkpath(dir));
        const QString out = dir + "/out";
        QVERIFY(QDir().mkpath(out));
        QStringList labels;
        // The task is typed as "docs" without an extension. The log and script names are then
        // derived from it in the same folder.
        const QString task = saveWithBatch(b.schema(), table, dir + "/docs", out, &labels);
        QCOMPARE(task, dir + "/docs.elt");
        QCOMPARE(labels.value(0), QStringLiteral("Task File"));
        QCOMPARE(labels.value(1), task);
        QCOMPARE(labels.value(2), dir + "/docs.log");
        QCOMPARE(labels.value(3), dir + "/docs.sh");
        // The current logon's type name. Both the source and the target labels show it, because
        // the export uses one connection.
        const QString type =
            TVarnell::VarnellInstance()->DBObjectFactory->GetDBLogon()->GetLogonOption()->GetTypeName();
        QVERIFY(!type.isEmpty());
        QCOMPARE(labels.value(4), type + " (Source DB)");
        QCOMPARE(labels.value(6), type + " (Target DB)");
        if (postgres) {
            // The shown option string masks the password as six asterisks, and the real password
            // appears nowhere in it.
            QVERIFY2(labels.value(5).contains("postgres_password=\"******\""), qPrintable(labels.value(5)));
            QVERIFY(!labels.value(5).contains("password=\"" + testenv::postgres().password));
        }
        // The script, not the task, is the file last offered for editing.
        QCOMPARE(m_opened.constLast(), dir + "/docs.sh");

        const QByteArray taskText = readAll(task);
        // The task file holds the export and both logon sections, so it carries everything the
        // script's run needs.
        for (const char *section : {"[Export]", "[SourceDB]", "[TargetDB]"})
            QVERIFY2(taskText.contains(section), taskText.constData());
        // Owner, group and others (the "user" bits repeat the owner's for the process).
        const int modeBits = 0x7077;
        // The mask keeps the owner, group and others bits of the Qt permissions. The task holds
        // logons, so only its owner may read or write it.
        QCOMPARE(int(QFile::permissions(task)) & modeBits, int(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        const QString script = dir + "/docs.sh";
        // The script is readable, writable and executable by its owner, and by no one else.
        QCOMPARE(int(QFile::permissions(script)) & modeBits,
                 int(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        const QByteArray scriptText = readAll(script);
        QVERIFY(scriptText.startsWith("#!/bin/sh\n"));
        // Two line breaks: the shebang line and the one command line that runs the task.
        QCOMPARE(scriptText.count('\n'), 2);

        // Emptied again, so every file checked below can only come from the script's run.
        QDir(out).removeRecursively();
        QVERIFY(QDir().mkpath(out));
        runScript(script);
        // The script exports by serial number, so row i gives i.dat, holding the same bytes the
        // table got.
        for (int i = 1; i <= 3; ++i)
            QCOMPARE(readAll(out + QStringLiteral("/%1.dat").arg(i)), sample(i));
        // The run writes its log to the name shown in the dialog, and that log counts the records.
        QVERIFY2(readAll(dir + "/docs.log").contains("3 records"), readAll(dir + "/docs.log").constData());
        // Dropped only when every check above has passed, because a failed check returns before
        // this line.
        if (postgres)
            b.drop(table);
    }

    void anOrdinaryPathGivesTheLineUnchanged()
    {
        TLogonBatchOptions options;
        options.ParamName = "task";
        options.SessionFile = "/home/u/tasks/docs.elt";
        options.LogFile = "/home/u/tasks/docs.log";
        // An ordinary path goes into the line inside double quotes, unchanged, after the quoted
        // program.
        QCOMPARE(options.BatchLine(),
                 QStringLiteral("\"" QV_BINARY "\"  task=\"/home/u/tasks/docs.elt\" "
                                "logfile=\"/home/u/tasks/docs.log\""));
        // Only $, the backtick, the backslash and the double quote get a backslash: the four
        // characters sh still reads inside double quotes. Blanks and the single quote stay as they
        // are. So "a$b" becomes "a\$b".
        QCOMPARE(TBatchOptions::QuoteForShell("a$b`c\\d\"e f'g"), QStringLiteral("a\\$b\\`c\\\\d\\\"e f'g"));
    }

    void theDialogRefusesAnEmptyNameAndWritesNothing()
    {
        ScriptedPrompts prompts;
        prompts->Expect(TPromptKind::Information);
        const QString dir = testenv::makeTempDir("empty");
        TLogonBatchFileCreateDlg dialog;
        // The same logon for source and target. The check under test concerns only the file names.
        TLogonOption *option = TVarnell::VarnellInstance()->DBObjectFactory->GetDBLogon()->GetLogonOption();
        dialog.SetOptions(option, option);
        dialog.SetParamName("TASK");
        dialog.SetSessionFile(dir + "/t.elt");
        // Clearing the log name is the only fault. The task and script names keep the values
        // derived from SetSessionFile.
        dialog.edtLogFile->clear();
        dialog.show();
        dialog.btnOK->click();
        QCOMPARE(prompts->Last().text, QStringLiteral("Please enter log file name."));
        QVERIFY(dialog.isVisible());
        // Nothing is written at all: not the task, not the script and not a log.
        QVERIFY(QDir(dir).entryList(QDir::Files).isEmpty());
    }

    // One file under two of the names: the script would replace the saved
    // task (with its logon), or a run would write its log over it.
    void oneFileUnderTwoNamesIsRefusedAndTheTaskKept()
    {
        const QString dir = testenv::makeTempDir("twice");
        const QString task = dir + "/t.elt";
        // CRLF lines, compared byte for byte after each case to prove the task was never
        // overwritten.
        writeAll(task, "[Export]\r\nTable=docs\r\n");
        // A second name for the same file. The second case reaches it through sub/.., and the
        // message shows that path cleaned to dir/link.elt.
        QVERIFY(QFile::link(task, dir + "/link.elt"));
        struct Case {
            QString log, batch, message;
        };
        // Each case gives a log name, a batch name and the message the OK button must show. The
        // cases cover the batch file as the task, the batch file as a link to the task, the log as
        // the task, and the log as the batch file.
        const std::vector<Case> cases = {
            {dir + "/t.log", task, "The batch file \"" + task + "\" is the task file itself: choose another name."},
            {dir + "/t.log", dir + "/sub/../link.elt",
             "The batch file \"" + dir + "/link.elt\" is the task file itself: choose another name."},
            {task, dir + "/t.sh", "The log file \"" + task + "\" is the task file itself: choose another name."},
            {dir + "/t.sh", dir + "/t.sh",
             "The log file \"" + dir + "/t.sh\" is the batch file itself: choose another name."},
        };
        // Created so that sub/.. in the second case passes through a folder that exists.
        QVERIFY(QDir().mkpath(dir + "/sub"));
        // A fresh dialog and a fresh set of prompts for each case, so no case sees another's
        // state.
        for (const Case &c : cases) {
            ScriptedPrompts prompts;
            prompts->Expect(TPromptKind::Information);
            TLogonBatchFileCreateDlg dialog;
            TLogonOption *option = TVarnell::VarnellInstance()->DBObjectFactory->GetDBLogon()->GetLogonOption();
            dialog.SetOptions(option, option);
            dialog.SetParamName("task");
            dialog.SetSessionFile(task);
            dialog.show();
            dialog.edtLogFile->clear();
            // Typed key by key into the cleared field, as a user would.
            QTest::keyClicks(dialog.edtLogFile, c.log);
            dialog.edtBatchFile->clear();
            QTest::keyClicks(dialog.edtBatchFile, c.batch);
            QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
            QVERIFY2(!prompts->Calls.isEmpty(), qPrintable(c.message));
            QCOMPARE(prompts->Last().text, c.message);
            QVERIFY(dialog.isVisible());
            QCOMPARE(readAll(task), QByteArray("[Export]\r\nTable=docs\r\n"));
            // No script appeared, so the refusal comes before anything is written.
            QVERIFY(!QFile::exists(dir + "/t.sh"));
        }
    }

    // Choosing a task file derives the log and batch names from it; a
    // cancelled choice leaves every name as typed.
    void aCancelledTaskChoiceKeepsTheTypedNames()
    {
        const QString dir = testenv::makeTempDir("browse");
        ScriptedPrompts prompts;
        // Answered in order: the first browse is cancelled (empty text, false), and the second
        // chooses b.elt.
        prompts->ExpectText(TPromptKind::OpenFile, QString(), false);
        prompts->ExpectText(TPromptKind::OpenFile, dir + "/b.elt");
        TLogonBatchFileCreateDlg dialog;
        // Setting the task file derives the log and script names, a.log and a.sh. The log name is
        // then typed over.
        dialog.SetSessionFile(dir + "/a.elt");
        dialog.show();
        dialog.edtLogFile->clear();
        QTest::keyClicks(dialog.edtLogFile, dir + "/nightly.log");
        auto *browseTask = dialog.findChild<QToolButton *>(QStringLiteral("edtSessionFileBrowse"));
        QVERIFY(browseTask);
        // Cancelled: the task, the typed log and the derived script stay as they were.
        QTest::mouseClick(browseTask, Qt::LeftButton);
        QCOMPARE(dialog.edtSessionFile->text(), dir + "/a.elt");
        QCOMPARE(dialog.edtLogFile->text(), dir + "/nightly.log");
        QCOMPARE(dialog.edtBatchFile->text(), dir + "/a.sh");
        // A task chosen by browsing derives both names again and replaces the typed "nightly.log"
        // with b.log.
        QTest::mouseClick(browseTask, Qt::LeftButton);
        QCOMPARE(dialog.edtSessionFile->text(), dir + "/b.elt");
        QCOMPARE(dialog.edtLogFile->text(), dir + "/b.log");
        QCOMPARE(dialog.edtBatchFile->text(), dir + "/b.sh");
    }

    // Parameter values are written without escapes: a password may hold double quotes.
    void aPasswordWithQuotesIsMaskedWhole_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("quote inside") << "pa\"ss";
        QTest::newRow("only a quote") << "\"";
        QTest::newRow("quote at the end") << "secret\"";
        QTest::newRow("quote and blank") << "x\" y";
        QTest::newRow("two quotes") << "a\"b\"c";
        QTest::newRow("looks like an ending") << "q\" r";
    }
    // The label must equal the parameter text of a copy whose password is six asterisks. The whole
    // password is replaced, however many quotes it holds or wherever they sit.
    void aPasswordWithQuotesIsMaskedWhole()
    {
        QFETCH(QString, password);
        TPostgresDBLogonOption option;
        option.Server = "db.example";
        option.Username = "u";
        option.Database = "d";
        option.Password = password;
        TPostgresDBLogonOption masked;
        masked.Server = option.Server;
        masked.Username = option.Username;
        masked.Database = option.Database;
        masked.Password = "******";
        TLogonBatchFileCreateDlg dialog;
        dialog.SetOptions(&option, &option);
        // Fills the labels from the options set above.
        dialog.ShowLogons();
        QCOMPARE(dialog.lblSourceDBOptionString->text(), masked.GetParamsText());
        QCOMPARE(dialog.lblDestDBOptionString->text(), masked.GetParamsText());
    }

    void everyPasswordIsMasked()
    {
        // Every key ending in "password" is masked, including mysql_password and ssh_password, and
        // a backslash inside the value does not end the masking. The other keys stay unchanged.
        QCOMPARE(TLogonBatchOptions::MaskPassword(
                     " mysql_username=\"u\" mysql_password=\"se\\cret\" ssh_password=\"two\" port=\"1\""),
                 QStringLiteral(" mysql_username=\"u\" mysql_password=\"******\" ssh_password=\"******\" port=\"1\""));
        // Text without a password key comes back unchanged.
        QCOMPARE(TLogonBatchOptions::MaskPassword(" x=\"1\""), QStringLiteral(" x=\"1\""));
        // A value with no closing quote is masked to the end, and the closing quote is added.
        QCOMPARE(TLogonBatchOptions::MaskPassword(" password=\"open"), QStringLiteral(" password=\"******\""));
    }
};

QV_UI_TEST_MAIN(BatchFileTest)
#include "batchfile_test.moc"
