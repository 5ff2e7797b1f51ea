// The "Import Lob" form on live databases: three files by Insert give three
// rows with their names and bytes, the input checks in their order with
// their focus, Stop during a run of many files, the extension choice, the
// close question, a table of another schema, and Save Task then reopen.
#include "gui/UFormControls.h"
#include "lob/ULobImportSession.h"
#include "support/ScriptedPrompts.h"
#include "support/TaskFormFixture.h"
#include "support/UiTestMain.h"
#include "ui/taskforms/ULobImportForm.h"
#include "ui/taskforms/ULobTaskFormOpeners.h"
#include "ui/taskforms/USessionSaveDlg.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

using namespace taskforms;

// Drives the LOB import form against live SQLite and PostgreSQL databases the way a user would,
// then checks the rows written, the output memo, the prompts raised and which control ends up with
// focus. The two Backend members are shared by every test. initTestCase creates the SQLite file
// and its "target" table once, and init logs on to SQLite before each test, so the PostgreSQL
// tests log on for themselves. Each test creates a ScriptedPrompts before opening a form with
// openOn for a schema and table, sets controls, clicks a button and reads the results. Task files
// written by saving are read back through LoadTask and LobTaskForms::OpenTaskFile.
class LobImportFormTest : public QObject {
    Q_OBJECT
    Backend m_sqlite{QStringLiteral("SQLite"), QString()};
    Backend m_pg{QStringLiteral("PostgreSQL"), QString()};

private slots:
    void initTestCase()
    {
        InstallTaskDialogs();
        // The SQLite database lives in a fresh temporary directory, and the "target" table made
        // here is opened by several later tests that expect it to stay empty.
        m_sqlite.sqliteFile = testenv::makeTempDir("imp") + "/import.db";
        m_sqlite.makeTable("target", {});
    }
    // Runs before every test function, so SQLite tests start logged on; the PostgreSQL paths call
    // logon on m_pg themselves after creating their tables.
    void init() { m_sqlite.logon(); }

    void threeFilesByInsertGiveThreeRows_data()
    {
        // Each row runs the same import once per backend; "postgres" selects m_pg or m_sqlite.
        QTest::addColumn<bool>("postgres");
        QTest::newRow("SQLite") << false;
        QTest::newRow("PostgreSQL") << true;
    }
    void threeFilesByInsertGiveThreeRows()
    {
        QFETCH(bool, postgres);
        const Backend &b = postgres ? m_pg : m_sqlite;
        // A unique table name keeps runs from colliding on a shared server, and the table is
        // dropped at the end.
        const QString table = testenv::uniqueName("qvimp");
        b.makeTable(table, {});
        b.logon();
        const QString in = testenv::makeTempDir("in");
        const QStringList names{"alpha.dat", "beta.dat", "gamma.dat"};
        // File i gets the content sample(i + 7), so alpha.dat holds sample(7), beta.dat sample(8)
        // and gamma.dat sample(9); those values are checked again after the import.
        for (int i = 0; i < names.size(); ++i)
            writeAll(in + "/" + names[i], sample(i + 7));
        // A file with another extension is present so the row count of 3 also shows that the
        // extension filter excluded it.
        writeAll(in + "/other.txt", "not imported");

        ScriptedPrompts prompts;
        auto form = openOn<TLobImportForm>(b.schema(), table);
        QCOMPARE(form->cbTable->currentText(), table);
        QCOMPARE(form->cbLobField->currentText(), QStringLiteral("data"));
        choose(form->cbNameField, QStringLiteral("name"));
        // With the folder-field check box off, the folder field box is both unchosen and disabled.
        QCOMPARE(form->cbbFolderField->currentIndex(), -1);
        QVERIFY(!form->cbbFolderField->isEnabled());
        form->edtLoadFolder->setText(in);
        // Item 1 is the custom-extension choice, which enables edtExt; its default text "dat" is
        // kept, so only the three .dat files qualify.
        form->rgExt->SetItemIndex(1);
        QVERIFY(form->edtExt->isEnabled());
        form->btnImport->click();
        const auto rows = b.rows(table);
        // On failure, the form's output memo is printed to show why the row count differs.
        QVERIFY2(rows.size() == 3, qPrintable(form->memOutput->toPlainText()));
        for (int i = 0; i < names.size(); ++i) {
            // Rows are expected in the order alpha, beta, gamma, and the name column holds the
            // base name without extension, e.g. "alpha.dat" becomes "alpha".
            QCOMPARE(rows[i].first, QFileInfo(names[i]).completeBaseName());
            QCOMPARE(rows[i].second, sample(i + 7));
        }
        QCOMPARE(form->lblPercent->text(), QStringLiteral("100 %"));
        // kSummary is matched against the memo's last line, and its first capture is the count of
        // imported files, which must equal the three rows.
        const auto match = kSummary.match(lastLine(form->memOutput));
        QVERIFY2(match.hasMatch(), qPrintable(form->memOutput->toPlainText()));
        QCOMPARE(match.captured(1).toInt(), 3);
        // Saving the finished task to a file is exercised here, but the result is not checked.
        form->Session()->SaveToFile(in + "/task.ilt");
        b.drop(table);
    }

    void inputChecksInTheirOrderWithTheirFocus()
    {
        struct Case {
            const char *name;
            std::function<void(TLobImportForm &)> setup;
            QString message;
            QString focus;
        };
        // Each case adds one fault to an otherwise valid form, and the first case clears both
        // table and LOB field to show that the table message wins when both are missing.
        const std::vector<Case> cases = {
            {"no table",
             [](TLobImportForm &f) {
                 f.cbTable->setCurrentIndex(-1);
                 f.cbLobField->setCurrentIndex(-1);
             },
             "select a table", "cbTable"},
            {"no lob field", [](TLobImportForm &f) { f.cbLobField->setCurrentIndex(-1); }, "select a lob field",
             "cbLobField"},
            {"no name field", [](TLobImportForm &f) { f.cbNameField->setCurrentIndex(-1); }, "select a field as name",
             "cbNameField"},
            {"folder field checked, none chosen", [](TLobImportForm &f) { f.chkFolderField->setChecked(true); },
             "select a folder field ", "cbbFolderField"},
            {"custom without extension",
             [](TLobImportForm &f) {
                 f.rgExt->SetItemIndex(1);
                 f.edtExt->clear();
             },
             "input file extension", "edtExt"},
            {"folder placeholder", [](TLobImportForm &) {}, "select a directory", "edtLoadFolder"},
            {"folder empty", [](TLobImportForm &f) { f.edtLoadFolder->clear(); }, "select a directory",
             "edtLoadFolder"},
        };
        for (const Case &c : cases) {
            ScriptedPrompts prompts;
            // One Information prompt is scripted per case, so each refusal is answered without
            // blocking the test.
            prompts->Expect(TPromptKind::Information);
            auto form = openOn<TLobImportForm>(QString(), QStringLiteral("target"));
            c.setup(*form);
            form->btnImport->click();
            // Checked before Last() is read, so a missing prompt fails with the case name instead
            // of reading an empty list.
            QVERIFY2(!prompts->Calls.isEmpty(), c.name);
            QCOMPARE(prompts->Last().text, c.message);
            QVERIFY2(form->focusWidget(), c.name);
            // The refusal must also move focus to the control named in the case, compared by
            // object name.
            QCOMPARE(form->focusWidget()->objectName(), c.focus);
            // Hiding the form before the next case lets the new form's focus checks start from a
            // single visible form.
            form->hide();
        }
    }

    void stopEndsTheRunAfterTheCurrentFileWithTheSummary()
    {
        const QString in = testenv::makeTempDir("many");
        // Names are padded to three digits, f000.dat to f299.dat, so they sort in numeric order.
        for (int i = 0; i < 300; ++i)
            writeAll(in + QStringLiteral("/f%1.dat").arg(i, 3, 10, QLatin1Char('0')), sample(i));
        m_sqlite.makeTable("stopped", {});
        ScriptedPrompts prompts;
        auto form = openOn<TLobImportForm>(QString(), QStringLiteral("stopped"));
        choose(form->cbNameField, QStringLiteral("name"));
        form->edtLoadFolder->setText(in);
        bool pressed = false;
        // Watches the progress bar and presses Stop once its value reaches 30; the pressed flag
        // makes sure only one stop is queued.
        connect(form->pbSave, &QProgressBar::valueChanged, form.get(), [&](int value) {
            if (value >= 30 && !pressed) {
                pressed = true;
                // The click is queued with a zero timer instead of being made inside the signal
                // handler, so it runs the next time the import lets the event loop process events.
                QTimer::singleShot(0, form.get(), [&] { form->btnStop->click(); });
            }
        });
        form->btnImport->click();
        QVERIFY2(pressed, qPrintable(form->memOutput->toPlainText()));
        const int rows = m_sqlite.rows("stopped").size();
        // Stop is honoured only after the current file, so a band of 30 to 59 rows is accepted
        // instead of an exact count.
        QVERIFY2(rows >= 30 && rows < 60, qPrintable(QString::number(rows)));
        const auto match = kSummary.match(lastLine(form->memOutput));
        QVERIFY2(match.hasMatch(), qPrintable(form->memOutput->toPlainText()));
        // The summary line must report exactly the rows that reached the table, so a stopped run
        // still ends with a correct total.
        QCOMPARE(match.captured(1).toInt(), rows);
        // After the run ends, the Stop button is disabled again.
        QVERIFY(!form->btnStop->isEnabled());
        form->Session()->SaveToFile(in + ".ilt");
    }

    // A folder and an extension typed with blanks at their ends run, and are
    // saved, as the task file keeps them: without the blanks.
    void blanksAtTheEndsOfTypedTextsAreNotPartOfTheTask()
    {
        const QString in = testenv::makeTempDir("blanks");
        writeAll(in + "/one.png", sample(1));
        writeAll(in + "/two.txt", sample(2));
        m_sqlite.makeTable("blanks", {});
        ScriptedPrompts prompts;
        auto form = openOn<TLobImportForm>(QString(), QStringLiteral("blanks"));
        choose(form->cbNameField, QStringLiteral("name"));
        form->edtLoadFolder->clear();
        // keyClicks types the text key by key with a trailing blank, as a user would, instead of
        // setting it directly.
        QTest::keyClicks(form->edtLoadFolder, in + " ");
        clickItem(form->rgExt, 1);
        form->edtExt->clear();
        // With "png " trimmed to "png", only one.png qualifies and two.txt is skipped, which is
        // why exactly one row with sample(1) is expected.
        QTest::keyClicks(form->edtExt, QStringLiteral("png "));
        QTest::mouseClick(form->btnImport, Qt::LeftButton);
        const auto rows = m_sqlite.rows("blanks");
        QVERIFY2(rows.size() == 1, qPrintable(form->memOutput->toPlainText()));
        QCOMPARE(rows[0].second, sample(1));
        form->Session()->SaveToFile(in + ".ilt");
        QVERIFY(!form->Session()->IsChanged());
        form->hide();
    }

    void allSavesAnEmptyExtension()
    {
        ScriptedPrompts prompts;
        auto form = openOn<TLobImportForm>(QString(), QStringLiteral("target"));
        // The custom extension box shows "dat" even while item 0 is chosen.
        QCOMPARE(form->edtExt->text(), QStringLiteral("dat"));
        form->ControlsToSession();
        // With item 0 chosen, the session stores an empty extension regardless of the text in
        // edtExt.
        QCOMPARE(form->Session()->Ext, QString());
        form->rgExt->SetItemIndex(1);
        form->ControlsToSession();
        // Switching to item 1 makes the same text "dat" part of the session.
        QCOMPARE(form->Session()->Ext, QStringLiteral("dat"));
        form->hide();
    }

    void closeAsksOnlyForAChangedTask()
    {
        {
            ScriptedPrompts prompts; // a new form without a folder: no question
            auto form = openOn<TLobImportForm>(QString(), QStringLiteral("target"));
            form->close();
            QVERIFY(!form->isVisible());
        }
        ScriptedPrompts prompts;
        // The scripted No answers the save question, so the form closes without saving, which is
        // why FileName is still empty afterwards.
        prompts->ExpectQuestion(QMessageBox::No);
        auto form = openOn<TLobImportForm>(QString(), QStringLiteral("target"));
        // Setting a folder is enough to mark the session changed and make close ask.
        form->edtLoadFolder->setText(testenv::makeTempDir("chosen"));
        form->close();
        QVERIFY(!form->isVisible());
        QCOMPARE(prompts->Last().title, QStringLiteral("Confirm"));
        QCOMPARE(prompts->Last().text,
                 QStringLiteral("Save changed session now?\r\n") + form->Session()->GetDescription());
        QVERIFY(form->Session()->GetDescription().contains(QStringLiteral("\r\n")));
        QCOMPARE(form->Session()->FileName(), QString());
    }

    void aTableOfAnotherSchemaShowsThatSchema()
    {
        const QString schema = testenv::uniqueName("qvsch");
        // The table lives in a separate schema, and its bytea column is the only LOB candidate.
        m_pg.exec({"create schema " + schema,
                   "create table " + schema + ".inner_t (id integer, title varchar(20), body bytea)"});
        m_pg.logon();
        ScriptedPrompts prompts;
        auto form = openOn<TLobImportForm>(schema, QStringLiteral("inner_t"));
        // The schema box must show the table's own schema, not the default one.
        QCOMPARE(form->cbbSchema->currentText(), schema);
        QCOMPARE(form->cbTable->currentText(), QStringLiteral("inner_t"));
        QCOMPARE(form->cbLobField->currentText(), QStringLiteral("body"));
        // With columns id, title and body, the name field is preselected as "id".
        QCOMPARE(form->cbNameField->currentText(), QStringLiteral("id"));
        form->hide();
        m_pg.exec({"drop schema " + schema + " cascade"});
    }

    // A task opened on a database that lacks its table or a column it names:
    // the box is left unchosen and the loss told, so the import cannot go
    // into the first table or column the box would otherwise show.
    void namesTheDatabaseLacksAreLeftUnchosenAndTold()
    {
        // The table is recreated so each case loads a task against the same four known columns.
        m_sqlite.exec({"drop table if exists named",
                       "create table named (id integer, name varchar(20), folder varchar(200), data blob)"});
        struct Case {
            // Text appended after "Table=", so the first case's file reads "[Import]",
            // "Table=gone", "LobField=data", "NameField=name", with lines separated by CR LF.
            const char *keys; // after Table=
            QString told;     // the line of the warning, empty for none
            QString refusal;  // what the Import button then says
            QString focus;
        };
        const std::vector<Case> cases = {
            {"gone\r\nLobField=data\r\nNameField=name", "table \"gone\"", "select a table", "cbTable"},
            {"named\r\nLobField=blobby\r\nNameField=name", "LOB field \"blobby\"", "select a lob field", "cbLobField"},
            {"named\r\nLobField=data\r\nNameField=title", "file name field \"title\"", "select a field as name",
             "cbNameField"},
            {"named\r\nLobField=data\r\nNameField=name\r\nHasFolderField=1\r\nFolderField=path",
             "folder field \"path\"", "select a folder field ", "cbbFolderField"},
            {"named\r\nLobField=data\r\nNameField=id\r\nHasFolderField=1\r\nFolderField=folder", QString(),
             "select a directory", "edtLoadFolder"},
        };
        const QString dir = testenv::makeTempDir("lacking");
        for (const Case &c : cases) {
            const QString file = dir + "/lacking.ilt";
            QFile::remove(file);
            writeAll(file, QByteArray("[Import]\r\nTable=") + c.keys + "\r\n");
            ScriptedPrompts prompts;
            // A Warning is scripted only when the task names something missing; the Information
            // prompt answers the Import button's refusal that every case ends with.
            if (!c.told.isEmpty())
                prompts->Expect(TPromptKind::Warning);
            prompts->Expect(TPromptKind::Information);
            TLobImportForm form;
            // Lists are initialised before LoadTask in this test and in the reopen test.
            form.InitLists();
            form.LoadTask(file);
            if (!c.told.isEmpty()) {
                QVERIFY2(!prompts->Calls.isEmpty(), qPrintable("not told: " + c.told));
                QCOMPARE(prompts->Last().text,
                         "The task \"" + file + "\" names what the database does not have:\r\n" + c.told
                             + "\r\nThose boxes are left empty: choose in them before the run.");
            }
            form.show();
            // Clearing the folder makes the last case, where all names exist, stop at the
            // directory check instead of importing.
            form.edtLoadFolder->clear();
            if (c.told.isEmpty()) // all there: shown as saved
                QCOMPARE(form.cbbFolderField->currentText(), QStringLiteral("folder"));
            QTest::mouseClick(form.btnImport, Qt::LeftButton);
            QCOMPARE(prompts->Last().text, c.refusal);
            QVERIFY(form.focusWidget());
            QCOMPARE(form.focusWidget()->objectName(), c.focus);
            form.hide();
        }
        // Neither "named" nor "target" received rows, so no case imported into a table or column
        // other than the one the task names.
        QCOMPARE(m_sqlite.rows("named").size(), 0);
        QCOMPARE(m_sqlite.rows("target").size(), 0);
    }

    void saveTaskThenReopenRestoresEveryControl()
    {
        m_sqlite.exec({"drop table if exists wide",
                       "create table wide (id integer, name varchar(20), folder varchar(200), data blob)"});
        ScriptedPrompts prompts;
        auto form = openOn<TLobImportForm>(QString(), QStringLiteral("wide"));
        const QString folder = testenv::makeTempDir("load");
        form->edtLoadFolder->setText(folder);
        form->chkIncludeSubFolder->setChecked(true);
        choose(form->cbNameField, QStringLiteral("id"));
        form->chkIncludeNameExt->setChecked(true);
        form->chkFolderField->setChecked(true);
        choose(form->cbbFolderField, QStringLiteral("folder"));
        // Item 1 of rgImportType is set only so the reopen can show it was restored.
        form->rgImportType->SetItemIndex(1);
        form->rgExt->SetItemIndex(1);
        form->edtExt->setText(QStringLiteral("png"));
        bool seen = false;
        // The handler is registered before the Save click, fills the save dialog with "my import"
        // and confirms it; seen records that the dialog appeared.
        onModal<TSessionSaveDlg>(
            [](TSessionSaveDlg *d) {
                d->edtSessionFile->setText(QStringLiteral("my import"));
                d->btnSave->click();
            },
            &seen);
        form->btnSave->click();
        QVERIFY(seen);
        // The name "my import" is stored as my_import.ilt, with the blank changed to an underscore
        // and the extension added, under the documents folder.
        const QString file = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                                 .filePath(QStringLiteral("Quorvane/my_import.ilt"));
        QCOMPARE(form->Session()->FileName(), file);
        QVERIFY(QFile::exists(file));
        form->close(); // saved: no question
        QVERIFY(!form->isVisible());

        auto again = std::make_unique<TLobImportForm>();
        again->InitLists();
        again->LoadTask(file);
        QCOMPARE(again->cbTable->currentText(), QStringLiteral("wide"));
        QCOMPARE(again->cbLobField->currentText(), QStringLiteral("data"));
        QCOMPARE(again->edtLoadFolder->text(), folder);
        QVERIFY(again->chkIncludeSubFolder->isChecked());
        QCOMPARE(again->cbNameField->currentText(), QStringLiteral("id"));
        QVERIFY(again->chkIncludeNameExt->isChecked());
        QVERIFY(again->chkFolderField->isChecked());
        QVERIFY(again->cbbFolderField->isEnabled());
        QCOMPARE(again->cbbFolderField->currentText(), QStringLiteral("folder"));
        QCOMPARE(again->rgImportType->ItemIndex(), 1);
        QCOMPARE(again->rgExt->ItemIndex(), 1);
        QVERIFY(again->edtExt->isEnabled());
        QCOMPARE(again->edtExt->text(), QStringLiteral("png"));
        again->ControlsToSession();
        // After reloading, copying the controls back gives the same session, so the reopened form
        // is not marked changed.
        QVERIFY(!again->Session()->IsChanged());
        // The reopened form is destroyed before the main-window path opens another one.
        again.reset();

        // The main window's Load Task: ".ilt" as written opens the import form with the task.
        const QString upper = QFileInfo(file).path() + "/MY_IMPORT.ILT";
        // The upper-case copy is used to show that OpenTaskFile matches the extension only in the
        // lower case the task was saved with.
        QVERIFY(QFile::copy(file, upper));
        LobTaskForms::OpenTaskFile(upper); // another extension: nothing opens
        bool opened = false;
        // Registered before the call so that the modal form opened by OpenTaskFile is inspected;
        // opened is true only if it shows the saved folder field and folder.
        onModal<TLobImportForm>([&](TLobImportForm *f) {
            opened = f->cbbFolderField->currentText() == u"folder" && f->edtLoadFolder->text() == folder;
            f->close(); // unchanged: no question
        });
        LobTaskForms::OpenTaskFile(file);
        QVERIFY(opened);
    }
};

QV_UI_TEST_MAIN(LobImportFormTest)
#include "lobimportform_test.moc"
