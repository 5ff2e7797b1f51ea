// The "Merge LOBs to a file" form and the "Options" dialog: two merges into
// one form accumulate their lines, typing a table name loads its columns
// only once it names a table, a typed name is the listed name of exactly
// that case, the checks; the option reaches config.ini and
// the export form's column lists.
#include "lob/UVarnellSettings.h"
#include "support/ScriptedPrompts.h"
#include "support/TaskFormFixture.h"
#include "support/UiTestMain.h"
#include "ui/dialogs/UVarnellOptionDlg.h"
#include "ui/taskforms/ULobExportForm.h"
#include "ui/taskforms/ULobMergeForm.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>

using namespace taskforms;

// Qt Test cases that drive the LOB merge form and the options dialog against a SQLite database set
// up once and a PostgreSQL one whose tables each test creates and drops. init logs on to SQLite
// before every test, so a test that needs PostgreSQL creates its tables first and then calls
// m_pg.logon(), which lets InitLists see them. Each test builds its ScriptedPrompts before the
// form and reads the prompts it recorded through Last(). The option test changes the global
// UseLobValueAsName and config.ini, and writes the setting back as off before it ends.
class LobMergeFormTest : public QObject {
    Q_OBJECT
    Backend m_sqlite{QStringLiteral("SQLite"), QString()};
    // The second argument is empty for both backends; tests on this one create their own tables
    // with exec and drop them at the end.
    Backend m_pg{QStringLiteral("PostgreSQL"), QString()};

private slots:
    void initTestCase()
    {
        // The file path is set before makeTable so that the table is created in this temporary
        // database.
        m_sqlite.sqliteFile = testenv::makeTempDir("merge") + "/merge.db";
        // The merge test expects a LOB field named data and ids that follow this order, since
        // "where id >= 2" keeps only two and three.
        m_sqlite.makeTable("parts", {"one", "two", "three"});
    }
    // Runs before each test, so a test starts on SQLite even if the one before it logged on to
    // PostgreSQL.
    void init() { m_sqlite.logon(); }

    void twoMergesAccumulateInTheOutputPage()
    {
        ScriptedPrompts prompts;
        TLobMergeForm form;
        form.InitLists();
        form.show();
        // Picking the table loads its columns, and data becomes the current LOB field without
        // being chosen.
        choose(form.cbTable, QStringLiteral("parts"));
        QCOMPARE(form.cbLobField->currentText(), QStringLiteral("data"));
        QCOMPARE(form.pgcOutput->tabText(1), QStringLiteral("Output"));
        const QString dir = testenv::makeTempDir("mout");
        form.edtSaveFile->setText(dir + "/all.bin");
        form.btnSave->click();
        // Each record is written followed by CRLF, with nothing between records.
        QCOMPARE(readAll(dir + "/all.bin"), QByteArray("one\r\ntwo\r\nthree\r\n"));
        // After btnSave returns, Merger() is false, so the run is over before the next one starts.
        QVERIFY(!form.Merger());
        form.memWhere->setPlainText(QStringLiteral("where id >= 2"));
        form.edtSaveFile->setText(dir + "/some.bin");
        form.btnSave->click();
        QCOMPARE(readAll(dir + "/some.bin"), QByteArray("two\r\nthree\r\n"));
        // memOutput is not cleared between runs: the first summary (3 records) stays above the
        // second (2 records).
        const QStringList lines = form.memOutput->toPlainText().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[0].startsWith(QStringLiteral("3 records,    Elapsed: ")));
        QVERIFY(lines[1].startsWith(QStringLiteral("2 records,    Elapsed: ")));
        QVERIFY(!form.btnStop->isEnabled());
    }

    void typingATableNameLoadsItsColumnsOnlyOnceItNamesATable()
    {
        ScriptedPrompts prompts; // no error on any key
        TLobMergeForm form;
        form.InitLists();
        form.show();
        // The box starts from an empty name, so the keystrokes build "par", then "parts", then
        // "partsx".
        form.cbTable->setEditText(QString());
        QTest::keyClicks(form.cbTable->lineEdit(), QStringLiteral("par"));
        // "par" names no table, so no columns are loaded.
        QCOMPARE(form.cbLobField->count(), 0);
        QTest::keyClicks(form.cbTable->lineEdit(), QStringLiteral("ts"));
        QCOMPARE(form.cbLobField->currentText(), QStringLiteral("data"));
        QTest::keyClicks(form.cbTable->lineEdit(), QStringLiteral("x"));
        // Going past the name to "partsx" empties the column list again.
        QCOMPARE(form.cbLobField->count(), 0);
    }

    // Names that differ only in case (PostgreSQL): a typed name the list
    // holds is that name when Tab leaves the box, and the merge writes its
    // values; a name the list holds only in another case becomes that name.
    void aTypedNameIsTheListedNameOfThatCase()
    {
        QStringList sql;
        // Each table is filled with "<table> <column>" text, so the output shows which table and
        // column were read; table T holds 'T Data', 'T data' and 'T Only'.
        for (const char *table : {"t", "T", "Mixed"}) {
            const QString q = QStringLiteral("\"%1\"").arg(QLatin1String(table));
            sql << "drop table if exists " + q
                << "create table " + q + " (id integer primary key, \"Data\" bytea, \"data\" bytea, \"Only\" bytea)"
                << QStringLiteral("insert into %1 values (1, '%2 Data', '%2 data', '%2 Only')").arg(q, table);
        }
        m_pg.exec(sql);
        // Logging on after the tables exist lets InitLists list all three.
        m_pg.logon();
        ScriptedPrompts prompts;
        TLobMergeForm form;
        form.InitLists();
        form.show();
        // typeInto relies on focus and Tab, so the window must be active first.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        const QString dir = testenv::makeTempDir("mcase");
        // selectAll makes the typed text replace the current name. Tab moves focus out of the box,
        // and that is when the typed name is matched against the list.
        auto typeInto = [](QComboBox *box, const QString &text) {
            box->lineEdit()->setFocus();
            box->lineEdit()->selectAll();
            QTest::keyClicks(box->lineEdit(), text);
            QTest::keyClick(box->lineEdit(), Qt::Key_Tab);
        };
        const struct {
            QString table, field; // typed
            QString shownTable, shownField;
        } cases[] = {
            {"t", "data", "t", "data"}, {"T", "data", "T", "data"},         {"t", "Data", "t", "Data"},
            {"T", "Data", "T", "Data"}, {"mixed", "only", "Mixed", "Only"}, {"MIXED", "ONLY", "Mixed", "Only"},
        };
        int n = 0;
        for (const auto &c : cases) {
            const QString name = c.table + "." + c.field;
            typeInto(form.cbTable, c.table);
            QVERIFY2(form.cbTable->currentText() == c.shownTable,
                     qPrintable(name + ": " + form.cbTable->currentText()));
            typeInto(form.cbLobField, c.field);
            QVERIFY2(form.cbLobField->currentText() == c.shownField,
                     qPrintable(name + ": " + form.cbLobField->currentText()));
            // Each case gets its own numbered file, so a case only reads its own output.
            const QString file = dir + QStringLiteral("/%1.bin").arg(++n);
            form.edtSaveFile->setText(file);
            form.btnSave->click();
            // For example, case {"T", "Data"} expects the file to hold "T Data\r\n".
            QCOMPARE(readAll(file), (c.shownTable + " " + c.shownField + "\r\n").toUtf8());
        }
        m_pg.exec({"drop table \"t\"", "drop table \"T\"", "drop table \"Mixed\""});
    }

    void checksInTheirOrderWithTheirFocus()
    {
        struct Case {
            const char *name;
            std::function<void(TLobMergeForm &)> setup;
            QString message, focus;
        };
        // The cases run in the order of the checks. "no file" needs no setup because choose fills
        // the table and LOB field while edtSaveFile starts empty.
        const std::vector<Case> cases = {
            {"no table", [](TLobMergeForm &f) { f.cbTable->setEditText(QString()); }, "select a table", "cbTable"},
            {"no lob field", [](TLobMergeForm &f) { f.cbLobField->setEditText(QString()); }, "select a lob field",
             "cbLobField"},
            {"no file", [](TLobMergeForm &) {}, "select a file", "edtSaveFile"},
        };
        for (const Case &c : cases) {
            ScriptedPrompts prompts;
            // Each failing check should raise one information prompt, and its text is compared
            // below.
            prompts->Expect(TPromptKind::Information);
            TLobMergeForm form;
            form.InitLists();
            form.show();
            choose(form.cbTable, QStringLiteral("parts"));
            c.setup(form);
            form.btnSave->click();
            QCOMPARE(prompts->Last().text, c.message);
            // Checks for a null focus widget and reports the case name before objectName is read.
            QVERIFY2(form.focusWidget(), c.name);
            QCOMPARE(form.focusWidget()->objectName(), c.focus);
        }
    }

    void theOptionReachesTheSettingsFileAndTheExportLists()
    {
        // A unique name keeps repeated runs on the shared PostgreSQL database apart.
        const QString onlyLobs = testenv::uniqueName("qvlobs");
        m_pg.exec({"create table " + onlyLobs + " (a bytea, b bytea)"});
        m_pg.logon();
        ScriptedPrompts prompts;
        {
            TVarnellOptionDlg dialog;
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Options"));
            QCOMPARE(dialog.chkUseLobValueAsName->text(),
                     QStringLiteral("Use LOB Value As Name (For Exported File Name, Ext, SubFolder, etc.)  "));
            QVERIFY(!dialog.chkUseLobValueAsName->isChecked());
            dialog.chkUseLobValueAsName->setChecked(true);
            dialog.btnCancelBtn->click();
            // Cancel keeps the global off and writes no config.ini.
            QVERIFY(!UseLobValueAsName);
            QVERIFY(!QFile::exists(GetConfigIniFile()));
        }
        {
            auto form = std::make_unique<TLobExportForm>();
            form->InitLists();
            // With the option off, the name-field list of a table with only bytea columns is
            // empty, but the LOB list still offers a.
            form->SelectTable(QStringLiteral("public"), onlyLobs);
            // Only LOB columns: the lists are loaded again from select *, and stay empty.
            QVERIFY2(form->cbNameField->count() == 0, qPrintable(form->cbNameField->itemText(0)));
            QCOMPARE(form->cbLobField->currentText(), QStringLiteral("a"));
        }
        TVarnellOptionDlg dialog;
        dialog.chkUseLobValueAsName->setChecked(true);
        dialog.btnOKBtn->click();
        QVERIFY(UseLobValueAsName);
        // OK sets the global and writes it under [Export] with CRLF line ends.
        QVERIFY(readAll(GetConfigIniFile()).contains("[Export]\r\nUseLobValueAsName=1"));
        auto form = std::make_unique<TLobExportForm>();
        form->InitLists();
        form->SelectTable(QStringLiteral("public"), onlyLobs);
        // With the option on, both LOB columns a and b are offered as name fields.
        QCOMPARE(form->cbNameField->count(), 2);
        UseLobValueAsName = false;
        // The value is saved as off again, so later tests and runs start with the option off.
        SaveExportSettings();
        m_pg.drop(onlyLobs);
    }
};

QV_UI_TEST_MAIN(LobMergeFormTest)
#include "lobmergeform_test.moc"
