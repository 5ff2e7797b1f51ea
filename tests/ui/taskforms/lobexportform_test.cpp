// The "Export Lob" form on live databases: a run by serial number writes the
// exact bytes and shows the summary, the input checks in their order with
// their focus, Stop and close during a run, the hidden query, query mode.
#include "gui/UFormControls.h"
#include "lob/ULobExportSession.h"
#include "support/ScriptedPrompts.h"
#include "support/TaskFormFixture.h"
#include "support/UiTestMain.h"
#include "ui/taskforms/ULobExportForm.h"
#include "ui/taskforms/USessionSaveDlg.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>

using namespace taskforms;

// Runs the export form against a SQLite file set up once, and for some cases against PostgreSQL.
// It checks the files, messages, focus and control states that a user would see.
class LobExportFormTest : public QObject {
    Q_OBJECT
    Backend m_sqlite{QStringLiteral("SQLite"), QString()};
    Backend m_pg{QStringLiteral("PostgreSQL"), QString()};
    // Five sample values. Both "docs" tables get these, and exports are compared against them byte
    // for byte.
    QList<QByteArray> m_values;
    // The PostgreSQL table made in initTestCase. The lacking-schema case names it in a schema that
    // does not exist.
    QString m_pgDocs = testenv::uniqueName("qvdocs");

private slots:
    void initTestCase()
    {
        InstallTaskDialogs();
        m_sqlite.sqliteFile = testenv::makeTempDir("exp") + "/export.db";
        for (int i = 1; i <= 5; ++i)
            m_values << sample(i);
        // Five rows for the ordinary runs. The 400 rows of "many" give a run long enough to be
        // stopped or closed partway.
        m_sqlite.makeTable("docs", m_values);
        QList<QByteArray> many;
        for (int i = 1; i <= 400; ++i)
            many << sample(i);
        m_sqlite.makeTable("many", many);
        m_pg.makeTable(m_pgDocs, m_values);
    }
    // Before each test the logon is SQLite again, after a PostgreSQL row has switched it.
    void init() { m_sqlite.logon(); }

    void exportBySerialWritesTheExactBytes_data()
    {
        QTest::addColumn<bool>("postgres");
        QTest::newRow("SQLite") << false;
        QTest::newRow("PostgreSQL") << true;
    }
    void exportBySerialWritesTheExactBytes()
    {
        QFETCH(bool, postgres);
        const Backend &b = postgres ? m_pg : m_sqlite;
        QString table = QStringLiteral("docs");
        if (postgres) {
            // A table of its own on PostgreSQL, dropped at the end of a passing run.
            table = testenv::uniqueName("qvexp");
            b.makeTable(table, m_values);
            b.logon();
        }
        ScriptedPrompts prompts;
        auto form = openOn<TLobExportForm>(b.schema(), table);
        // Opening on a table picks its "data" column as the LOB, names files by serial number
        // (index 1) and offers "dat" as the extension.
        QCOMPARE(form->cbTable->currentText(), table);
        QCOMPARE(form->cbLobField->currentText(), QStringLiteral("data"));
        QCOMPARE(form->rgName->ItemIndex(), 1);
        QCOMPARE(form->edtExt->text(), QStringLiteral("dat"));
        const QString out = testenv::makeTempDir("out");
        form->deSaveTo->setText(out);
        form->btnExport->click();
        // Row i gives i.dat with the exact bytes the table got. The folder holds no other files.
        for (int i = 1; i <= m_values.size(); ++i)
            QCOMPARE(readAll(out + QStringLiteral("/%1.dat").arg(i)), m_values[i - 1]);
        QCOMPARE(QDir(out).entryList(QDir::Files).size(), m_values.size());
        QCOMPARE(form->lblPercent->text(), QStringLiteral("100 %"));
        QCOMPARE(form->pbSave->value(), form->pbSave->maximum());
        // The last line of the output must match kSummary, whose first capture is the number of
        // records written.
        const auto match = kSummary.match(lastLine(form->memOutput));
        QVERIFY2(match.hasMatch(), qPrintable(form->memOutput->toPlainText()));
        QCOMPARE(match.captured(1).toInt(), m_values.size());
        // The message label repeats the summary line.
        QCOMPARE(form->lblMessage->text(), lastLine(form->memOutput));
        // Stop is offered only while a run is going.
        QVERIFY(!form->btnStop->isEnabled());
        // A second run starts from a cleared display.
        form->btnExport->click();
        QCOMPARE(form->memOutput->toPlainText().count(QStringLiteral("records,")), 1);
        form->Session()->SaveToFile(out + "/task.elt"); // no close question
        if (postgres)
            b.drop(table);
    }

    void inputChecksInTheirOrderWithTheirFocus()
    {
        struct Case {
            const char *name;
            std::function<void(TLobExportForm &)> setup;
            QString message;
            QString focus;
        };
        const QString existing = testenv::makeTempDir("chk");
        // The cases follow the order in which the checks run, and each setup passes every earlier
        // check. "folder placeholder" changes nothing, so the folder text the form opens with
        // counts as no directory. The last case pads an existing folder with blanks, which still
        // passes the folder check and reaches the sub-folder check.
        const std::vector<Case> cases = {
            {"no table",
             [](TLobExportForm &f) {
                 // The LOB field is cleared too, so only the table check can refuse.
                 f.cbTable->setCurrentIndex(-1);
                 f.cbLobField->setCurrentIndex(-1);
             },
             "select a table", "cbTable"},
            {"empty query",
             [](TLobExportForm &f) {
                 f.rgFromType->SetItemIndex(1);
                 f.edtQuery->setPlainText(" ;\n ");
             },
             "input a query", "edtQuery"},
            {"no lob field", [](TLobExportForm &f) { f.cbLobField->setCurrentIndex(-1); }, "select a lob field",
             "cbLobField"},
            {"no name field",
             [](TLobExportForm &f) {
                 f.rgName->SetItemIndex(0);
                 f.cbNameField->setCurrentIndex(-1);
             },
             "select a field as name", "cbNameField"},
            {"no ext field",
             [](TLobExportForm &f) {
                 f.rgExt->SetItemIndex(0);
                 f.cbExtField->setCurrentIndex(-1);
             },
             "select a field as file extension", "cbExtField"},
            {"folder placeholder", [](TLobExportForm &) {}, "select a directory", "deSaveTo"},
            {"folder empty", [](TLobExportForm &f) { f.deSaveTo->clear(); }, "select a directory", "deSaveTo"},
            {"folder of blanks", [](TLobExportForm &f) { f.deSaveTo->setText("   "); }, "select a directory",
             "deSaveTo"},
            {"missing folder", [&](TLobExportForm &f) { f.deSaveTo->setText(existing + "/not/there"); },
             "The \"Save To\" folder is not exists.", "deSaveTo"},
            {"no sub-folder field",
             [&](TLobExportForm &f) {
                 f.deSaveTo->setText(" " + existing + " ");
                 f.rgSubFolders->SetItemIndex(2);
                 f.cbSubFolderField->setCurrentIndex(-1);
             },
             "select a field as sub folder", "cbSubFolderField"},
        };
        for (const Case &c : cases) {
            ScriptedPrompts prompts;
            prompts->Expect(TPromptKind::Information);
            // A new form for each case, opened on "docs", so no case leaves a setting for the
            // next.
            auto form = openOn<TLobExportForm>(QString(), QStringLiteral("docs"));
            c.setup(*form);
            form->btnExport->click();
            QVERIFY2(!prompts->Calls.isEmpty(), c.name);
            QCOMPARE(prompts->Last().text, c.message);
            QVERIFY2(form->focusWidget(), c.name);
            QCOMPARE(form->focusWidget()->objectName(), c.focus);
            // The output stays empty, so the refusal came before the run.
            QVERIFY2(form->memOutput->toPlainText().isEmpty(), c.name); // nothing ran
            form->hide();
        }
    }

    void stopEndsTheRunAfterTheCurrentRecord()
    {
        ScriptedPrompts prompts;
        auto form = openOn<TLobExportForm>(QString(), QStringLiteral("many"));
        const QString out = testenv::makeTempDir("stop");
        form->deSaveTo->setText(out);
        bool pressed = false, lockedDuringRun = false;
        // The progress signal comes during the run. At value 40 it schedules the button presses
        // once. The zero timer fires only when the run lets events through.
        connect(form->pbSave, &QProgressBar::valueChanged, form.get(), [&](int value) {
            if (value < 40 || pressed)
                return;
            pressed = true;
            QTimer::singleShot(0, form.get(), [&] {
                // During the run, Stop is the only one of these controls enabled.
                lockedDuringRun = !form->btnExport->isEnabled() && !form->btnSave->isEnabled()
                    && !form->cbTable->isEnabled() && form->btnStop->isEnabled();
                form->btnExport->click(); // a second start is refused
                form->btnSave->click();   // and no save while the run reads the task
                form->btnStop->click();
            });
        });
        // Returns only after the run has ended, stopped by the timer's clicks.
        form->btnExport->click();
        QVERIFY(pressed);
        QVERIFY(lockedDuringRun);
        QVERIFY(form->btnExport->isEnabled() && form->cbTable->isEnabled());
        // After the run the extension box is enabled again only when the extension is typed rather
        // than taken from a field (index 1).
        QVERIFY(!form->edtExt->isEnabled() == (form->rgExt->ItemIndex() != 1));
        const int written = QDir(out).entryList(QDir::Files).size();
        // At least the records up to the press are written, and far fewer than all 400. The
        // summary counts exactly the files on disk.
        QVERIFY2(written >= 40 && written < 100, qPrintable(QString::number(written)));
        const auto match = kSummary.match(lastLine(form->memOutput));
        QVERIFY2(match.hasMatch(), qPrintable(form->memOutput->toPlainText()));
        QCOMPARE(match.captured(1).toInt(), written);
        // The refused second start added no second summary.
        QCOMPARE(form->memOutput->toPlainText().count(QStringLiteral("records,")), 1);
        QVERIFY(!form->btnStop->isEnabled());
        // Saved, so later closing of the form asks no question.
        form->Session()->SaveToFile(out + ".elt");
    }

    void closingDuringARunStopsItAndClosesAfterwards()
    {
        ScriptedPrompts prompts;
        prompts->ExpectQuestion(QMessageBox::No); // the save question, once the run has ended
        auto form = openOn<TLobExportForm>(QString(), QStringLiteral("many"));
        const QString out = testenv::makeTempDir("close");
        form->deSaveTo->setText(out);
        bool closed = false;
        // At value 20 a close is scheduled once, from the event loop.
        connect(form->pbSave, &QProgressBar::valueChanged, form.get(), [&](int value) {
            if (value >= 20 && !closed) {
                closed = true;
                QTimer::singleShot(0, form.get(), [&] { form->close(); });
            }
        });
        form->btnExport->click();
        QVERIFY(form->isVisible()); // not closed under the running loop
        // The close stopped the run early, so not all rows were written.
        QVERIFY(QDir(out).entryList(QDir::Files).size() < 100);
        // QTRY_VERIFY waits, processing events, for the close the form held back until the run
        // ended.
        QTRY_VERIFY(!form->isVisible());
        // After the run, the close asks whether to save the changed session.
        QVERIFY(prompts->Last().text.startsWith(QStringLiteral("Save changed session now?\r\n")));
    }

    void aQueryHiddenByTableModeDoesNotRun()
    {
        ScriptedPrompts prompts;
        auto form = openOn<TLobExportForm>(QString(), QStringLiteral("docs"));
        // In query mode the query box replaces the table box, and the LOB list stays empty until
        // Show LOB reads the query.
        form->rgFromType->SetItemIndex(1);
        QVERIFY(form->edtQuery->isVisibleTo(form.get()));
        QVERIFY(!form->cbTable->isVisibleTo(form.get()));
        QCOMPARE(form->cbLobField->count(), 0);
        form->edtQuery->setPlainText(QStringLiteral("select id, data from docs where id = 1"));
        // Back in table mode the LOB field comes from the table again, and the typed query stays
        // in its box.
        form->rgFromType->SetItemIndex(0);
        QCOMPARE(form->cbLobField->currentText(), QStringLiteral("data"));
        QCOMPARE(form->edtQuery->toPlainText(), QStringLiteral("select id, data from docs where id = 1"));
        const QString out = testenv::makeTempDir("hidden");
        form->deSaveTo->setText(out);
        form->ControlsToSession();
        // In table mode the session keeps no query. So the export below reads all five rows of the
        // table, not the one the hidden query names.
        QCOMPARE(form->Session()->Query, QString());
        form->btnExport->click();
        QCOMPARE(QDir(out).entryList(QDir::Files).size(), m_values.size());
        form->Session()->SaveToFile(out + ".elt");
    }

    // A query task keeps the table and where clause it was saved with: they
    // come back for table mode, and reopening it unchanged asks nothing on close.
    void aQueryTaskReopensWithItsTableAndWhere()
    {
        ScriptedPrompts prompts;
        auto form = openOn<TLobExportForm>(QString(), QStringLiteral("many"));
        form->memWhere->setPlainText(QStringLiteral("id < 3"));
        // Clicked like a user would. The where clause set before stays with the task.
        clickItem(form->rgFromType, 1);
        form->edtQuery->setPlainText(QStringLiteral("select id, data from docs"));
        // Show LOB reads the query's columns and fills the LOB list.
        QTest::mouseClick(form->btnShowLob, Qt::LeftButton);
        const QString out = testenv::makeTempDir("querytask");
        form->deSaveTo->setText(out);
        form->ControlsToSession();
        form->Session()->SaveToFile(out + "/q.elt");
        form->hide();

        auto again = std::make_unique<TLobExportForm>();
        again->InitLists();
        // A new form reads the saved file, as opening a saved task would.
        again->LoadTask(out + "/q.elt");
        again->show();
        QCOMPARE(again->cbLobField->currentText(), QStringLiteral("data"));
        again->close(); // unchanged: no question
        QVERIFY(!again->isVisible());
        // The session keeps the table and where clause typed in table mode, although the task runs
        // by query.
        QCOMPARE(again->Session()->Table, QStringLiteral("many"));
        QCOMPARE(again->Session()->Where, QStringLiteral("id < 3"));
        again->show();
        // Switching to table mode brings them back into their boxes.
        clickItem(again->rgFromType, 0);
        QCOMPARE(again->cbTable->currentText(), QStringLiteral("many"));
        QCOMPARE(again->memWhere->toPlainText(), QStringLiteral("id < 3"));
        again->hide();
    }

    // A query task whose query no longer reads still opens: the query is
    // shown to be mended, the columns are not offered, nothing runs.
    void aQueryTaskThatNoLongerReadsOpensToBeMended()
    {
        const QString out = testenv::makeTempDir("broken");
        const QString file = out + "/broken.elt";
        // Written by hand: a query-mode task whose query names a table that does not exist.
        writeAll(file,
                 ("[Export]\r\nFromType=1\r\nQuery=select id, data from dropped_docs\r\nLobField=data\r\n"
                  "UnloadFolder="
                  + out + "\r\n")
                     .toUtf8());
        ScriptedPrompts prompts;
        // A warning and an information message may come. The last one must tell that the columns
        // could not be read, and must name the query's table.
        prompts->Expect(TPromptKind::Warning);
        prompts->Expect(TPromptKind::Information);
        TLobExportForm form;
        form.InitLists();
        form.LoadTask(file);
        QVERIFY2(!prompts->Calls.isEmpty(), "not told");
        QVERIFY2(prompts->Last().text.startsWith("The columns of the task's query could not be read, so its column "
                                                 "boxes are left empty:\r\n"),
                 qPrintable(prompts->Last().text));
        QVERIFY2(prompts->Last().text.contains("dropped_docs"), qPrintable(prompts->Last().text));
        form.show();
        QCOMPARE(form.edtQuery->toPlainText(), QStringLiteral("select id, data from dropped_docs"));
        // No LOB column is offered, so the export is refused, and the folder holds only the task
        // file.
        QCOMPARE(form.cbLobField->count(), 0);
        QTest::mouseClick(form.btnExport, Qt::LeftButton);
        QCOMPARE(prompts->Last().text, QStringLiteral("select a lob field"));
        QCOMPARE(QDir(out).entryList(QDir::Files), QStringList{"broken.elt"});
        form.hide();
    }

    // A query of several lines, a last semicolon, comment lines: each runs as
    // written and reads the rows it names.
    void aQueryRunsAsWritten_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("stored"); // the task's query, when checked
        // After the check the task stores the query as one line, without its last semicolon or
        // trailing blanks.
        QTest::newRow("several lines, a semicolon") << QStringLiteral("select id, data\nfrom docs\nwhere id <= 2;  \n")
                                                    << QStringLiteral("select id, data from docs where id <= 2");
        // An empty stored value: the stored text is not compared for this row, only the rows it
        // reads.
        QTest::newRow("comment lines") << QStringLiteral(
            "select id, data -- the value\nfrom docs\nwhere id <= 2; -- two\n")
                                       << QString();
    }
    void aQueryRunsAsWritten()
    {
        QFETCH(QString, query);
        QFETCH(QString, stored);
        ScriptedPrompts prompts;
        auto form = openOn<TLobExportForm>(QString(), QStringLiteral("docs"));
        form->rgFromType->SetItemIndex(1);
        form->edtQuery->setPlainText(query);
        form->btnShowLob->click();
        QCOMPARE(form->cbLobField->currentText(), QStringLiteral("data"));
        const QString out = testenv::makeTempDir("query");
        form->deSaveTo->setText(out);
        form->btnExport->click();
        // Compared only when the row gives a stored form.
        if (!stored.isEmpty())
            QCOMPARE(form->Session()->Query, stored);
        // "id <= 2" reads two rows, so two files named by serial number.
        QCOMPARE(QDir(out).entryList(QDir::Files), (QStringList{"1.dat", "2.dat"}));
        QCOMPARE(readAll(out + "/2.dat"), m_values[1]);
        form->Session()->SaveToFile(out + ".elt");
    }

    void saveTaskThenReopenRestoresEveryControl()
    {
        ScriptedPrompts prompts;
        auto form = openOn<TLobExportForm>(QString(), QStringLiteral("docs"));
        const QString out = testenv::makeTempDir("saved");
        // Two lines. They come back joined by one blank when the task is reopened.
        form->memWhere->setPlainText(QStringLiteral("where id > 1\nand id < 5"));
        form->rgName->SetItemIndex(0);
        choose(form->cbNameField, QStringLiteral("name"));
        // Taking the extension from a field disables the typed-extension box.
        form->rgExt->SetItemIndex(0);
        QVERIFY(!form->edtExt->isEnabled());
        choose(form->cbExtField, QStringLiteral("ext"));
        form->deSaveTo->setText(out);
        form->rgSubFolders->SetItemIndex(1);
        form->seSubCount->setValue(7);
        choose(form->cbSubFolderField, QStringLiteral("ext"));
        bool seen = false;
        onModal<TSessionSaveDlg>(
            [&](TSessionSaveDlg *d) {
                QCOMPARE(d->windowTitle(), QStringLiteral("Save Session"));
                QVERIFY(d->lblSessionDesc->text().startsWith(QStringLiteral("Save Session (From : ")));
                QVERIFY(!d->lblSessionDesc->text().contains(QLatin1Char('\n')));
                // Typed without an extension, saved as report.elt.
                d->edtSessionFile->setText(out + "/report");
                d->btnSave->click();
            },
            &seen);
        form->btnSave->click();
        QVERIFY(seen);
        QCOMPARE(form->Session()->FileName(), out + "/report.elt");
        QCOMPARE(readAll(out + "/report.elt.bak"), QByteArray("\r\n")); // the creatable test's empty line
        form->close();                                                  // saved: no question
        QVERIFY(!form->isVisible());

        auto again = std::make_unique<TLobExportForm>();
        again->InitLists();
        again->LoadTask(out + "/report.elt");
        QCOMPARE(again->rgFromType->ItemIndex(), 0);
        QCOMPARE(again->cbTable->currentText(), QStringLiteral("docs"));
        // The line break of the typed where clause comes back as one blank.
        QCOMPARE(again->memWhere->toPlainText(), QStringLiteral("where id > 1 and id < 5"));
        QCOMPARE(again->cbLobField->currentText(), QStringLiteral("data"));
        QCOMPARE(again->rgName->ItemIndex(), 0);
        QCOMPARE(again->cbNameField->currentText(), QStringLiteral("name"));
        QCOMPARE(again->rgExt->ItemIndex(), 0);
        QCOMPARE(again->cbExtField->currentText(), QStringLiteral("ext"));
        QVERIFY(!again->edtExt->isEnabled());
        QCOMPARE(again->edtExt->text(), QStringLiteral("dat"));
        QCOMPARE(again->deSaveTo->text(), out);
        QCOMPARE(again->rgSubFolders->ItemIndex(), 1);
        QCOMPARE(again->seSubCount->value(), 7);
        QCOMPARE(again->cbSubFolderField->currentText(), QStringLiteral("ext"));
        again->ControlsToSession();
        // Controls loaded from the file and written back leave the session unchanged.
        QVERIFY(!again->Session()->IsChanged());
        // Index 1 (a typed extension) enables the box again.
        again->rgExt->SetItemIndex(1);
        QVERIFY(again->edtExt->isEnabled());
    }

    // Blanks and a line break at the ends of what is typed: the task file
    // cannot keep them, so the run from the form goes without them too (the
    // folder checked, not a new "out " beside it), and a saved task closes
    // without the save question.
    void blanksAtTheEndsOfTypedTextsAreNotPartOfTheTask()
    {
        ScriptedPrompts prompts;
        auto form = openOn<TLobExportForm>(QString(), QStringLiteral("docs"));
        const QString parent = testenv::makeTempDir("blanks");
        const QString out = parent + "/out";
        QVERIFY(QDir().mkpath(out));
        form->deSaveTo->clear();
        // The folder is typed with two blanks after it.
        QTest::keyClicks(form->deSaveTo, out + "  ");
        form->memWhere->setFocus();
        QTest::keyClicks(form->memWhere, QStringLiteral("id < 3"));
        // Return in the where box adds a line break after "id < 3".
        QTest::keyClick(form->memWhere, Qt::Key_Return);
        form->edtExt->clear();
        QTest::keyClicks(form->edtExt, QStringLiteral(" bin "));
        // Index 1 makes sub-folders. One is expected below for these two files.
        form->rgSubFolders->SetItemIndex(1);
        QTest::mouseClick(form->btnExport, Qt::LeftButton);
        const auto match = kSummary.match(lastLine(form->memOutput));
        QVERIFY2(match.hasMatch(), qPrintable(form->memOutput->toPlainText()));
        // "id < 3" matched two rows, so the trailing line break did not spoil the clause.
        QCOMPARE(match.captured(1).toInt(), 2);
        // The parent holds only "out": no folder named with the typed blanks was created.
        QCOMPARE(QDir(parent).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"out"});
        const QStringList subs = QDir(out).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(subs.size(), 1);
        // The extension is used without its blanks: 1.bin and 2.bin.
        QCOMPARE(QDir(out + "/" + subs[0]).entryList(QDir::Files), (QStringList{"1.bin", "2.bin"}));

        onModal<TSessionSaveDlg>([&](TSessionSaveDlg *d) {
            d->edtSessionFile->setText(parent + "/blanks");
            d->btnSave->click();
        });
        QTest::mouseClick(form->btnSave, Qt::LeftButton);
        QCOMPARE(form->Session()->FileName(), parent + "/blanks.elt");
        // Nothing is asked on close, because the trimmed values shown equal those saved.
        form->close(); // saved as shown: no question
        QVERIFY(!form->isVisible());
    }

    // A task file gives back 307,200 characters of a value: a longer where
    // clause is refused at the save, not cut when the task runs next.
    void aWhereClauseLongerThanATaskFileKeepsIsNotSaved()
    {
        ScriptedPrompts prompts;
        prompts->Expect(TPromptKind::Error);
        auto form = openOn<TLobExportForm>(QString(), QStringLiteral("docs"));
        const QString out = testenv::makeTempDir("long");
        form->deSaveTo->setText(out);
        QString where = QStringLiteral("id in (0");
        // Grows the clause by ",1" until it is over 307,200 characters. With the closing ")" the
        // length is where.size() + 1, the number the message names.
        while (where.size() <= 307200)
            where += QStringLiteral(",1");
        form->memWhere->setPlainText(where + u')');
        bool dialogCame = false;
        // Polls every 10 ms for a save dialog and cancels it if one shows. The length check must
        // refuse before any dialog opens.
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            if (auto *d = qobject_cast<TSessionSaveDlg *>(QApplication::activeModalWidget())) {
                dialogCame = true;
                d->btnCancel->click();
            }
        });
        watch.start(10);
        QTest::mouseClick(form->btnSave, Qt::LeftButton);
        watch.stop();
        QVERIFY(!dialogCame);
        QVERIFY2(!prompts->Calls.isEmpty(), "no error shown");
        QCOMPARE(prompts->Last().text,
                 QStringLiteral("The Where of [Export] is %1 characters long; a task file keeps "
                                "307200 at most. The task was not saved.")
                     .arg(where.size() + 1));
        // The session has no file name and the folder is empty: nothing was saved.
        QCOMPARE(form->Session()->FileName(), QString());
        QVERIFY(QDir(out).isEmpty());
        // A run from the form is not held to it.
        QTest::mouseClick(form->btnExport, Qt::LeftButton);
        // "id in (0,1,1,...)" matches only id 1, so the run writes only 1.dat.
        QCOMPARE(QDir(out).entryList(QDir::Files), QStringList{"1.dat"});
        form->hide();
    }

    // A folder typed as a relative name is the one below the folder the
    // program runs in; the task names it whole, so a script or a scheduled
    // job, which start elsewhere, write to the same folder.
    void aRelativeFolderIsSavedAsTheFolderTheRunUsed()
    {
        const QString dir = testenv::makeTempDir("relative");
        QVERIFY(QDir(dir).mkpath("out"));
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir));
        // Goes back to the first current folder however the test ends, including when a check
        // returns early.
        const auto back = qScopeGuard([&] { QDir::setCurrent(before); });
        ScriptedPrompts prompts;
        auto form = openOn<TLobExportForm>(QString(), QStringLiteral("docs"));
        form->deSaveTo->clear();
        // A relative name, resolved against the current folder set above.
        QTest::keyClicks(form->deSaveTo, QStringLiteral("out"));
        form->rgSubFolders->SetItemIndex(1);
        QTest::mouseClick(form->btnExport, Qt::LeftButton);
        // The run wrote its one sub-folder under dir/out.
        QCOMPARE(QDir(dir + "/out").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
        form->ControlsToSession();
        form->Session()->SaveToFile(dir + "/rel.elt");
        form->hide();
        // The current folder is restored before reloading, so the name shown can only be the full
        // one stored.
        QVERIFY(QDir::setCurrent(before));
        auto again = std::make_unique<TLobExportForm>();
        again->InitLists();
        again->LoadTask(dir + "/rel.elt");
        QCOMPARE(again->deSaveTo->text(), dir + "/out");
    }

    void storedValuesOutsideTheControlsAreHeldToThem()
    {
        const QString file = testenv::makeTempDir("odd") + "/odd.elt";
        writeAll(file,
                 "[Export]\r\nFromType=0\r\nTable=docs\r\nLobField=data\r\nNameType=5\r\nExtType=-1\r\n"
                 "SubFolderCreateType=1\r\nSubCount=0\r\n");
        TLobExportForm form;
        form.InitLists();
        form.LoadTask(file);
        // A name type past the last item selects the last one, index 1.
        QCOMPARE(form.rgName->ItemIndex(), 1); // beyond the last: the last
        QCOMPARE(form.rgExt->ItemIndex(), -1); // negative: none
        // The count is raised to the spin box's least value, 1, and saved back as 1.
        QCOMPARE(form.seSubCount->value(), 1);
        form.ControlsToSession();
        QCOMPARE(form.Session()->SubCount, 1);
    }

    // A task opened on a database that lacks its schema, table or a column
    // the run takes: the box is left unchosen and the loss told, so the
    // export cannot read another table or name files by another column.
    void namesTheDatabaseLacksAreLeftUnchosenAndTold()
    {
        const QString out = testenv::makeTempDir("lacking");
        struct Case {
            bool postgres;
            QString keys;
            QString told;
            QString refusal;
        };
        // Each case adds its keys to a base task, names what the load must report, and gives the
        // refusal the export then shows. In the serial-number case the name column is not used, so
        // only the extension field is reported.
        const std::vector<Case> cases = {
            {false, "Table=gone", "table \"gone\"", "select a table"},
            {false, "Table=docs\r\nLobField=body", "LOB field \"body\"", "select a lob field"},
            {false, "Table=docs\r\nLobField=data\r\nNameType=0\r\nNameField=title", "file name field \"title\"",
             "select a field as name"},
            // Names by serial number: the name column is not taken, and not told.
            {false, "Table=docs\r\nLobField=data\r\nNameType=1\r\nNameField=title\r\nExtType=0\r\nExtField=kind",
             "extension field \"kind\"", "select a field as file extension"},
            {false, "Table=docs\r\nLobField=data\r\nNameType=1\r\nExtType=1\r\nSubFolderCreateType=2\r\nSubField=grp",
             "sub-folder field \"grp\"", "select a field as sub folder"},
            {true, "Schema=nosuch\r\nTable=" + m_pgDocs, "schema \"nosuch\"", "select a table"},
        };
        for (const Case &c : cases) {
            (c.postgres ? m_pg : m_sqlite).logon();
            const QString file = out + "/lacking.elt";
            // Removed first, so each case's file holds only its own keys.
            QFile::remove(file);
            writeAll(file, ("[Export]\r\nFromType=0\r\nUnloadFolder=" + out + "\r\n" + c.keys + "\r\n").toUtf8());
            ScriptedPrompts prompts;
            prompts->Expect(TPromptKind::Warning);
            prompts->Expect(TPromptKind::Information);
            TLobExportForm form;
            form.InitLists();
            form.LoadTask(file);
            QVERIFY2(!prompts->Calls.isEmpty(), qPrintable("not told: " + c.told));
            QCOMPARE(prompts->Last().text,
                     "The task \"" + file + "\" names what the database does not have:\r\n" + c.told
                         + "\r\nThose boxes are left empty: choose in them before the run.");
            form.show();
            QTest::mouseClick(form.btnExport, Qt::LeftButton);
            QCOMPARE(prompts->Last().text, c.refusal);
            form.hide();
        }
        QVERIFY(QDir(out).entryList(QDir::Files).contains(QStringLiteral("lacking.elt")));
        // The folder holds only the task file, so no case's export wrote anything.
        QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 1);
    }

    void aRunThatFailsShowsItsMessageInTheLog()
    {
        ScriptedPrompts prompts;
        auto form = openOn<TLobExportForm>(QString(), QStringLiteral("docs"));
        const QString out = testenv::makeTempDir("fail");
        form->deSaveTo->setText(out);
        // A where clause on a column the table lacks. The database's error goes into the output,
        // no file is written, and Stop and Export are restored.
        form->memWhere->setPlainText(QStringLiteral("where no_such_column = 1"));
        form->btnExport->click();
        QVERIFY2(form->memOutput->toPlainText().contains(QStringLiteral("no_such_column")),
                 qPrintable(form->memOutput->toPlainText()));
        QVERIFY(QDir(out).entryList(QDir::Files).isEmpty());
        QVERIFY(!form->btnStop->isEnabled());
        QVERIFY(form->btnExport->isEnabled());
        form->Session()->SaveToFile(out + ".elt");
    }

    // Show LOB runs the query as the export does: SQLite prepares it as one
    // statement under a read-only authorizer. A second statement, a PRAGMA
    // setting a value however its name is written, ATTACH and VACUUM INTO
    // behind a "/*! select */" are refused: no rows go, no file appears, the
    // journal mode stays.
    void showLobFieldRunsOneReadingStatement()
    {
        // The file that the ATTACH or VACUUM INTO statements would create if they ran.
        const QString made = testenv::makeTempDir("showlob") + QStringLiteral("/made.db");
        // Each statement is refused with an error that quotes it. The table keeps its rows and no
        // LOB column is offered.
        for (const QString &sql :
             {QStringLiteral("select data from docs; delete from docs"), QStringLiteral("PRAGMA \"journal_mode\"=wal"),
              QStringLiteral("PRAGMA main . [journal_mode] = wal"),
              QStringLiteral("/*! select */ attach '%1' as x").arg(made),
              QStringLiteral("/*! select */ vacuum into '%1'").arg(made)}) {
            ScriptedPrompts prompts;
            prompts->Expect(TPromptKind::Error);
            auto form = openOn<TLobExportForm>(QString(), QStringLiteral("docs"));
            form->rgFromType->SetItemIndex(1);
            form->edtQuery->setPlainText(sql);
            form->btnShowLob->click();
            QVERIFY2(!prompts->Calls.isEmpty(), qPrintable(sql));
            QVERIFY2(prompts->Last().text.contains(sql), qPrintable(prompts->Last().text));
            QCOMPARE(m_sqlite.rows("docs").size(), m_values.size());
            QCOMPARE(form->cbLobField->count(), 0);
            QVERIFY2(!QFileInfo::exists(made), qPrintable(sql));
            form->hide();
        }
        // A separate connection under a unique name checks that the journal mode is still
        // "delete".
        const QString name = testenv::uniqueName("mode");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(m_sqlite.sqliteFile);
            QVERIFY(db.open());
            QSqlQuery mode(db);
            QVERIFY(mode.exec(QStringLiteral("pragma journal_mode")) && mode.next());
            QCOMPARE(mode.value(0).toString().toLower(), QStringLiteral("delete"));
        }
        // Called after the block, so the connection and query above no longer exist. Qt warns when
        // a connection is removed while still in use.
        QSqlDatabase::removeDatabase(name);
    }

    // Show Lob Field never runs a query that changes data: the statement
    // check refuses a plain write; one behind WITH it cannot see, and the
    // database refuses it. The window's connection writes again afterwards.
    void showLobFieldNeverChangesData_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("told"); // in the error shown
        QTest::newRow("a write") << QStringLiteral("delete from docs") << QStringLiteral("delete from docs");
        // The statement check does not catch a write behind WITH. The database refuses it, and its
        // error says "read-only".
        QTest::newRow("a write behind WITH")
            << QStringLiteral("with x as (select 1) delete from docs returning data") << QStringLiteral("read-only");
    }
    void showLobFieldNeverChangesData()
    {
        QFETCH(QString, query);
        QFETCH(QString, told);
        ScriptedPrompts prompts;
        prompts->Expect(TPromptKind::Error);
        auto form = openOn<TLobExportForm>(QString(), QStringLiteral("docs"));
        form->rgFromType->SetItemIndex(1);
        form->edtQuery->setPlainText(query);
        form->btnShowLob->click();
        QVERIFY2(!prompts->Calls.isEmpty(), "no error shown");
        QVERIFY2(prompts->Last().text.contains(told), qPrintable(prompts->Last().text));
        QCOMPARE(m_sqlite.rows("docs").size(), m_values.size());
        QCOMPARE(form->cbLobField->count(), 0);
        // The window's own connection can write again: the update changes one row.
        TUniConnection *connection = TQuorvane::Instance()->DBObjectFactory->GetConnection();
        QCOMPARE(connection->ExecSQL(QStringLiteral("update docs set ext = 'bin' where id = 1")), 1);
        form->edtQuery->setPlainText(QStringLiteral("select data from docs"));
        form->btnShowLob->click();
        // A plain select afterwards lists its one column, so Show LOB works normally again.
        QCOMPARE(form->cbLobField->count(), 1);
        form->hide();
    }
};

QV_UI_TEST_MAIN(LobExportFormTest)
#include "lobexportform_test.moc"
