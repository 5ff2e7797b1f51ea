// The SQL window on live databases: what runs as a query and what as a
// script, the messages, the caption, grid edits reaching the database and
// failed posts keeping the typed values, the large-object pictures, and
// the cells' field editors.
#include "data/UFieldDataLink.h"
#include "db/UDBDictionary.h"
#include "gui/UHexEditor.h"
#include "gui/ULineNumberEditor.h"
#include "gui/USqlHighlighter.h"
#include "platform/dac/DacFieldTypes.h"
#include "support/SqlFormFixture.h"
#include "support/UiTestMain.h"
#include "ui/fieldeditor/UBinaryEditor.h"
#include "ui/fieldeditor/UDBViewForm.h"
#include "ui/fieldeditor/UDBViewFormSelector.h"
#include "ui/fieldeditor/UImageDBViewForm.h"
#include "ui/fieldeditor/UStringEditor.h"
#include "ui/fieldeditor/UTessaly.h"
#include "ui/sqlwindow/USqlGridDelegate.h"

#include <QAccessible>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QStyle>
#include <QTabWidget>
#include <QTextBlock>
#include <QToolBar>

class SqlFormTest : public QObject {
    Q_OBJECT

    static void backends(bool withMariaDb = false)
    {
        // Adds one data row per backend, with the same name as its value; MariaDB is added only
        // when requested.
        QTest::addColumn<QString>("backend");
        QTest::newRow("SQLite") << "SQLite";
        QTest::newRow("PostgreSQL") << "PostgreSQL";
        if (withMariaDb)
            QTest::newRow("MariaDB") << "MariaDB";
    }

private:
    // Runs the act and answers the field editor it opens (its window is
    // modal): which editor's window showed, or nullptr; passes is how many
    // event-loop passes the opening takes.
    static QWidget *editorShownBy(SqlFormFixture &f, const std::function<void()> &act, int passes)
    {
        // A zero-interval timer polls the three cell editors while the act runs. It also fires
        // inside a modal loop the act opens, so it can record a visible editor and reject it,
        // which returns control. If two are visible, the last one checked is returned.
        QWidget *shown = nullptr;
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            for (TFieldEditor *e : {static_cast<TFieldEditor *>(f.form->LobCellEditor),
                                    static_cast<TFieldEditor *>(f.form->StringCellEditor),
                                    static_cast<TFieldEditor *>(f.form->BytesCellEditor)})
                if (e->EditForm()->isVisible()) {
                    shown = e->EditForm();
                    // Rejecting ends the editor's modal loop, so the act returns.
                    static_cast<QDialog *>(e->EditForm())->reject();
                }
        });
        watch.start();
        act();
        // Extra event passes for acts whose editor opens on a later turn; if none opens, shown
        // stays null.
        for (int i = 0; i < passes; ++i)
            QCoreApplication::processEvents();
        // Stopped before returning, so the local timer cannot fire after its captures are gone.
        watch.stop();
        return shown;
    }

private slots:
    void aSelectOpensInTheGrid_data() { backends(); }
    void aSelectOpensInTheGrid()
    {
        QFETCH(QString, backend);
        ScriptedPrompts prompts;
        SqlFormFixture f(backend);
        const QString t = f.createTable("sqlq", QStringLiteral("id integer primary key, name varchar(20)"));
        f.exec(QStringLiteral("insert into %1 values (1, 'one'), (2, 'two')").arg(t));

        // Leading blanks, any case, one trailing ";" dropped.
        f.run(QStringLiteral("  SELECT * FROM %1;").arg(t));
        QVERIFY(f.form->pnlGrid->isVisible());
        QVERIFY(!f.form->pnlInfo->isVisible());
        QCOMPARE(f.form->GridModel->rowCount(), 2);
        QCOMPARE(f.ds()->SQLText(), QStringLiteral("SELECT * FROM %1").arg(t));
        QCOMPARE(f.form->windowTitle(), QStringLiteral("Query -   SELECT * FROM %1;").arg(t));
        // Of two, one stays.
        f.run(QStringLiteral("select name from %1 where id = 1;;").arg(t));
        QCOMPARE(f.ds()->SQLText(), QStringLiteral("select name from %1 where id = 1;").arg(t));
        QCOMPARE(f.cell(0, 0).data().toString(), QStringLiteral("one"));
        // A comment after the ";" is no second statement.
        f.run(QStringLiteral("select name from %1 where id = 2; -- the second\n/* end */").arg(t));
        QCOMPARE(f.ds()->SQLText(), QStringLiteral("select name from %1 where id = 2").arg(t));
        QCOMPARE(f.cell(0, 0).data().toString(), QStringLiteral("two"));

        // Only the selection runs, trimmed.
        f.form->edtSql->setPlainText(
            QStringLiteral("select 1 as a\n  select name from %1 where id = 2  \nmore").arg(t));
        QTextCursor cursor(f.form->edtSql->document()->findBlockByNumber(1));
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        f.form->edtSql->setTextCursor(cursor);
        f.form->actRunSql->trigger();
        QCOMPARE(f.ds()->SQLText(), QStringLiteral("select name from %1 where id = 2").arg(t));
        QCOMPARE(f.form->GridModel->rowCount(), 1);
        QCOMPARE(f.cell(0, 0).data().toString(), QStringLiteral("two"));
        // The caption comes from the first line of the whole editor, not from the selection that
        // ran.
        QCOMPARE(f.form->windowTitle(), QStringLiteral("Query - select 1 as a"));

        // Closing the window closes its query.
        QVERIFY(f.ds()->Active());
        f.form->close();
        // Closing the window deactivates the dataset that held the result.
        QVERIFY(!f.ds()->Active());
    }

    void aFailingStatementIsShownInRedWithoutABox_data() { backends(); }
    void aFailingStatementIsShownInRedWithoutABox()
    {
        QFETCH(QString, backend);
        ScriptedPrompts prompts; // no prompt expected
        SqlFormFixture f(backend);
        f.run(QStringLiteral("select * from no_such_table_sqlform"));
        QVERIFY(f.form->pnlInfo->isVisible());
        // The failure goes to the info pane in red, with no prompt; the ScriptedPrompts above
        // expects none.
        QVERIFY2(f.memo().contains(QStringLiteral("no_such_table_sqlform")), qPrintable(f.memo()));
        QCOMPARE(f.memoColour(), QColor(Qt::red));
        QCOMPARE(f.form->windowTitle(), QStringLiteral("Query - select * from no_such_table_sqlform"));

        // The next run clears the message and turns the memo black again.
        f.run(QStringLiteral("create table %1 (n integer)").arg(f.table("sqlok")));
        // A successful run replaces the message with only the elapsed time, and the colour goes
        // back to black.
        QVERIFY(f.memo().endsWith(QStringLiteral(" seconds. ")));
        QVERIFY(!f.memo().contains(QStringLiteral("no_such_table")));
        QCOMPARE(f.memoColour(), QColor(Qt::black));
    }

    void aScriptRunsEachStatementOnce_data() { backends(); }
    void aScriptRunsEachStatementOnce()
    {
        QFETCH(QString, backend);
        ScriptedPrompts prompts;
        SqlFormFixture f(backend);
        const QString t = f.createTable("sqlcount", QStringLiteral("n integer"));

        // Statements without rows: the elapsed seconds, in black.
        f.run(QStringLiteral("insert into %1 values (1);\ninsert into %1 values (2);").arg(t));
        QVERIFY(f.form->pnlInfo->isVisible());
        QCOMPARE(f.memoColour(), QColor(Qt::black));
        // Nothing but the elapsed seconds, for example "0.012 seconds. ", when no statement
        // returns rows.
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9.eE-]+ seconds\\. $")).match(f.memo()).hasMatch(),
                 qPrintable(f.memo()));
        QCOMPARE(f.scalar(QStringLiteral("select count(*) from %1").arg(t)).toInt(), 2);

        // The last statement returns rows: they are shown, and nothing ran twice.
        f.run(QStringLiteral("insert into %1 values (3);\nselect count(*) as c from %1;\n").arg(t));
        QVERIFY(f.form->pnlGrid->isVisible());
        QCOMPARE(f.cell(0, 0).data().toInt(), 3);
        QCOMPARE(f.scalar(QStringLiteral("select count(*) from %1").arg(t)).toInt(), 3);
        // The caption comes from the first line of the script.
        QCOMPARE(f.form->windowTitle(), QStringLiteral("Query - insert into %1 values (3);").arg(t));

        // A query starting WITH goes through the script and fills the grid.
        f.run(QStringLiteral("with x as (select n from %1) select max(n) from x").arg(t));
        QVERIFY(f.form->pnlGrid->isVisible());
        QCOMPARE(f.cell(0, 0).data().toInt(), 3);

        // The first failing statement stops the script; its message is red.
        f.run(QStringLiteral("insert into %1 values (4);\ninsert into no_such_table_sqlform values (1);\n"
                             "insert into %1 values (5)")
                  .arg(t));
        QVERIFY(f.form->pnlInfo->isVisible());
        QCOMPARE(f.memoColour(), QColor(Qt::red));
        // The message, an empty line, the seconds.
        QVERIFY2(f.memo().contains(QStringLiteral("no_such_table_sqlform"))
                     && QRegularExpression(QStringLiteral("\n\n[0-9.eE-]+ seconds\\. $")).match(f.memo()).hasMatch(),
                 qPrintable(f.memo()));
        QCOMPARE(f.scalar(QStringLiteral("select count(*) from %1").arg(t)).toInt(), 4);
        QCOMPARE(f.scalar(QStringLiteral("select max(n) from %1").arg(t)).toInt(), 4);
    }

    void gridEditsReachTheDatabase_data() { backends(true); }
    void gridEditsReachTheDatabase()
    {
        QFETCH(QString, backend);
        ScriptedPrompts prompts;
        SqlFormFixture f(backend);
        const QString t = f.table("sqledit");
        // Created by hand so the table gets NOT NULL and UNIQUE, which the failing posts below
        // rely on.
        f.exec(QStringLiteral("create table %1 (id integer primary key, name varchar(20), qty integer not null, "
                              "code varchar(10) unique)")
                   .arg(t));
        f.exec(QStringLiteral("insert into %1 values (1, 'one', 1, 'a'), (2, 'two', 2, 'b')").arg(t));
        f.run(QStringLiteral("select * from %1 order by id").arg(t));
        // The result must be editable; the key-less result in
        // aResultWithoutKeyOpensTheEditorReadOnly is not.
        QVERIFY(f.ds()->CanModify());

        // Row 0 is id 1; column 1 is its name.
        typeInto(f, f.cell(0, 1), QStringLiteral("first"));
        QCOMPARE(f.ds()->State(), TDataSetState::dsBrowse);
        QCOMPARE(f.scalar(QStringLiteral("select name from %1 where id = 1").arg(t)).toString(),
                 QStringLiteral("first"));

        // A UNIQUE violation: the database's message, the typed value kept.
        prompts->Expect(TPromptKind::Error);
        // Row 1's code set to 'a' duplicates row 0's code, so the post fails on UNIQUE.
        typeInto(f, f.cell(1, 3), QStringLiteral("a"));
        QCOMPARE(prompts->Calls.size(), 1);
        QCOMPARE(prompts->Last().title, QStringLiteral("Quorvane"));
        // Each backend words the violation differently; uniqueWords gives the part expected in its
        // message.
        QVERIFY2(prompts->Last().text.contains(uniqueWords(f.backend), Qt::CaseInsensitive),
                 qPrintable(prompts->Last().text));
        // The row stays in edit, the grid still shows the typed 'a', and the database keeps 'b'.
        QCOMPARE(f.ds()->State(), TDataSetState::dsEdit);
        QCOMPARE(f.cell(1, 3).data().toString(), QStringLiteral("a"));
        QCOMPARE(f.scalar(QStringLiteral("select code from %1 where id = 2").arg(t)).toString(), QStringLiteral("b"));

        // Moving away retries the post: the failure is shown, the row stays current.
        prompts->Expect(TPromptKind::Error);
        // Leaving the row retries the post, which fails again. Current stays on the second row,
        // both in the dataset and in the view.
        f.grid()->setCurrentIndex(f.cell(0, 1));
        QCOMPARE(f.ds()->CurrentRow(), 1);
        QCOMPARE(f.grid()->currentIndex().row(), 1);

        // Corrected, it posts.
        typeInto(f, f.cell(1, 3), QStringLiteral("c"));
        QCOMPARE(f.ds()->State(), TDataSetState::dsBrowse);
        QCOMPARE(f.scalar(QStringLiteral("select code from %1 where id = 2").arg(t)).toString(), QStringLiteral("c"));

        // NOT NULL: an empty number is NULL.
        prompts->Expect(TPromptKind::Error);
        // Empty text in the integer column becomes NULL, which breaks NOT NULL.
        typeInto(f, f.cell(0, 2), QString());
        QVERIFY2(prompts->Last().text.contains(notNullWords(f.backend), Qt::CaseInsensitive),
                 qPrintable(prompts->Last().text));
        QCOMPARE(f.ds()->State(), TDataSetState::dsEdit);
        QCOMPARE(f.scalar(QStringLiteral("select qty from %1 where id = 1").arg(t)).toInt(), 1);
        // The refused edit is cancelled, so the fixture ends with nothing pending.
        f.ds()->Cancel();
    }

    void theNavigatorInsertsPostsAndDeletes_data() { backends(); }
    void theNavigatorInsertsPostsAndDeletes()
    {
        QFETCH(QString, backend);
        ScriptedPrompts prompts;
        SqlFormFixture f(backend);
        const QString t = f.createTable("sqlnav", QStringLiteral("id integer primary key, name varchar(20)"));
        f.exec(QStringLiteral("insert into %1 values (1, 'one')").arg(t));
        f.run(QStringLiteral("select * from %1").arg(t));
        // Navigator buttons are found by their action object names.
        auto button = [&](const char *name) {
            return f.form->dbnvgr1->findChild<QAction *>(QString::fromLatin1(name));
        };
        button("nbInsert")->trigger();
        QCOMPARE(f.ds()->State(), TDataSetState::dsInsert);
        // Fields are set by index, 0 for id and 1 for name.
        f.ds()->SetText(0, QStringLiteral("2"));
        f.ds()->SetText(1, QStringLiteral("two"));
        button("nbPost")->trigger();
        QCOMPARE(f.ds()->State(), TDataSetState::dsBrowse);
        QCOMPARE(f.scalar(QStringLiteral("select name from %1 where id = 2").arg(t)).toString(), QStringLiteral("two"));
        QCOMPARE(f.form->GridModel->rowCount(), 2);

        // A duplicate key: the message, the row kept for correction.
        button("nbInsert")->trigger();
        // Id 1 already exists, so the post is refused and the inserted row stays in insert state
        // for correction.
        f.ds()->SetText(0, QStringLiteral("1"));
        prompts->Expect(TPromptKind::Error);
        button("nbPost")->trigger();
        QCOMPARE(f.ds()->State(), TDataSetState::dsInsert);
        // Cancel drops the unposted row, and the grid is back to two rows.
        button("nbCancel")->trigger();
        QCOMPARE(f.form->GridModel->rowCount(), 2);

        // RecNo is 1-based, so RecordCount selects the last row.
        f.ds()->SetRecNo(f.ds()->RecordCount());
        const int id = f.ds()->Value(0).toInt();
        // The delete confirmation is answered Ok and must carry the text checked below.
        prompts->ExpectQuestion(QMessageBox::Ok);
        button("nbDelete")->trigger();
        QCOMPARE(prompts->Last().text, QStringLiteral("Delete record?"));
        QCOMPARE(f.scalar(QStringLiteral("select count(*) from %1 where id = %2").arg(t).arg(id)).toInt(), 0);
        QCOMPARE(f.form->GridModel->rowCount(), 1);
    }

    void largeObjectCellsShowTheirPictures_data() { backends(); }
    void largeObjectCellsShowTheirPictures()
    {
        QFETCH(QString, backend);
        ScriptedPrompts prompts;
        SqlFormFixture f(backend);
        const QString t = f.table("sqlpic");
        // The blob and text column types are taken from the backend, since their names differ per
        // database.
        f.exec(QStringLiteral("create table %1 (id integer primary key, b %2, m %3, v varchar(10))")
                   .arg(t, f.backend.blob, f.backend.text));
        // Rows hold null, three raw bytes, and an empty value. Only row 2 gets a memo text and a v
        // value.
        f.insertBlob(t, 1, QVariant(QMetaType(QMetaType::QByteArray)));
        f.insertBlob(t, 2, QByteArray("\x00\x01\x02", 3));
        f.insertBlob(t, 3, QByteArray(""));
        f.exec(QStringLiteral("update %1 set m = 'memo text', v = 'x' where id = 2").arg(t));
        f.run(QStringLiteral("select * from %1 order by id").arg(t));
        QCOMPARE(f.form->GridModel->rowCount(), 3);
        // Index 0 is the empty picture, used for null and for empty values alike. A BLOB with
        // bytes gets 1 and a TEXT gets 5. The id column is no large object, so it gets -1.
        QCOMPARE(f.form->LobPictureIndex(f.cell(0, 1)), 0); // NULL: the empty picture
        QCOMPARE(f.form->LobPictureIndex(f.cell(1, 1)), 1); // BLOB
        QCOMPARE(f.form->LobPictureIndex(f.cell(2, 1)), 0); // empty value
        QCOMPARE(f.form->LobPictureIndex(f.cell(1, 2)), 5); // TEXT
        QCOMPARE(f.form->LobPictureIndex(f.cell(1, 0)), -1);
        // The varchar cell has a "..." button, and the blob cell has none.
        QVERIFY(f.form->HasCellButton(f.cell(1, 3)));
        QVERIFY(!f.form->HasCellButton(f.cell(1, 1)));

        // Typing into a large-object cell is refused.
        f.grid()->setFocus();
        f.grid()->setCurrentIndex(f.cell(1, 1));
        // Typing into a blob cell opens no in-place editor and starts no edit; the stored bytes
        // stay the same.
        QTest::keyClicks(f.grid(), QStringLiteral("abc"));
        QVERIFY(!f.grid()->findChild<QLineEdit *>());
        QCOMPARE(f.ds()->State(), TDataSetState::dsBrowse);
        QCOMPARE(f.scalar(QStringLiteral("select b from %1 where id = 2").arg(t)).toByteArray(),
                 QByteArray("\x00\x01\x02", 3));
    }

    // A text column is a memo, or a wide memo when the connection reads
    // Unicode; only the memo shows TEXT (a wide memo falls to BLOB), on every
    // database type alike. A screen reader reads the picture's word.
    void textColumnsShowThePictureOfTheirFieldType_data() { backends(true); }
    void textColumnsShowThePictureOfTheirFieldType()
    {
        QFETCH(QString, backend);
        struct Case {
            bool unicode;
            TFieldType text;
            int picture;
            const char *word;
        };
        // Each case builds a fresh fixture, so a new connection is set to the given UseUnicode.
        for (const Case &c : {Case{false, ftMemo, 5, "TEXT"}, Case{true, ftWideMemo, 1, "BLOB"}}) {
            ScriptedPrompts prompts;
            SqlFormFixture f(backend);
            // The option is set while disconnected, so the reconnect picks it up.
            f.conn->Disconnect();
            f.conn->SpecificOptions().SetValue(QStringLiteral("UseUnicode"), c.unicode ? "True" : "False");
            f.conn->Connect();
            const QString t =
                f.createTable("sqltxt", "id integer primary key, m " + f.backend.text + ", b " + f.backend.blob);
            f.exec(QStringLiteral("insert into %1 (id, m) values (1, 'memo')").arg(t));
            f.exec(QStringLiteral("insert into %1 (id) values (2)").arg(t));
            f.run(QStringLiteral("select * from %1 order by id").arg(t));
            // Without Unicode the column reads as a memo with the TEXT picture. With Unicode it
            // reads as a wide memo, which shows the BLOB picture.
            QCOMPARE(f.ds()->Field(1).type, c.text);
            QCOMPARE(f.form->LobPictureIndex(f.cell(0, 1)), c.picture);
            QCOMPARE(f.cell(0, 1).data(Qt::AccessibleTextRole).toString(), QString::fromLatin1(c.word));
            // Empty values show the empty picture, and say nothing.
            QCOMPARE(f.form->LobPictureIndex(f.cell(0, 2)), 0);
            QCOMPARE(f.cell(0, 2).data(Qt::AccessibleTextRole).toString(), QString());
            QCOMPARE(f.cell(1, 1).data(Qt::AccessibleTextRole).toString(), QString());
            // Other cells keep what they show.
            QCOMPARE(f.cell(0, 0).data(Qt::AccessibleTextRole), QVariant());
            // As a screen reader finds the cell.
            QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(f.grid());
            QVERIFY(grid && grid->tableInterface());
            QCOMPARE(grid->tableInterface()->cellAt(0, 1)->text(QAccessible::Name), QString::fromLatin1(c.word));
        }
    }

    void aKeyOpensTheCellsFieldEditor()
    {
        ScriptedPrompts prompts;
        SqlFormFixture f(QStringLiteral("SQLite"));
        const QString t = f.createTable("sqlkeys", QStringLiteral("id integer primary key, b blob, v varchar(10)"));
        f.insertBlob(t, 1, QByteArray("abc"));
        f.exec(QStringLiteral("update %1 set v = 'AB'").arg(t));
        f.run(QStringLiteral("select * from %1").arg(t));
        // Key clicks reach the grid only once its window is active.
        f.form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
        struct Case {
            int column;
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            TFieldEditor *opens; // nullptr: no field editor
        };
        // The blob column opens the large-object editor on Return, keypad Enter, F2 and
        // Ctrl+Return, but not on Space. The varchar column opens the string editor only with
        // Ctrl+Return. The id column opens none.
        const Case cases[] = {
            {1, Qt::Key_Return, Qt::NoModifier, f.form->LobCellEditor},
            {1, Qt::Key_Enter, Qt::KeypadModifier, f.form->LobCellEditor},
            {1, Qt::Key_F2, Qt::NoModifier, f.form->LobCellEditor},
            {1, Qt::Key_Return, Qt::ControlModifier, f.form->LobCellEditor},
            {1, Qt::Key_Space, Qt::NoModifier, nullptr},
            {2, Qt::Key_Return, Qt::ControlModifier, f.form->StringCellEditor},
            {2, Qt::Key_Return, Qt::NoModifier, nullptr},
            {0, Qt::Key_Return, Qt::ControlModifier, nullptr},
        };
        for (const Case &c : cases) {
            f.grid()->setFocus();
            f.grid()->setCurrentIndex(f.cell(0, c.column));
            // One event pass is enough for a key to open its editor.
            QWidget *const shown = editorShownBy(
                f, [&] { QTest::keyClick(f.grid(), c.key, c.modifiers); }, 1);
            const QString what = QStringLiteral("column %1 key %2").arg(c.column).arg(int(c.key));
            QVERIFY2(shown == (c.opens ? c.opens->EditForm() : nullptr), qPrintable(what));
            // The grid is enabled again after the editor closes, or after a key that opened none.
            QVERIFY2(f.grid()->isEnabled(), qPrintable(what));
            // Closing an in-place editor a key may have opened.
            if (QWidget *focus = QApplication::focusWidget(); focus && focus != f.grid())
                QTest::keyClick(focus, Qt::Key_Escape);
        }
        // After the editors close, the large-object editor no longer holds a data source.
        QCOMPARE(f.form->LobCellEditor->DataSource(), nullptr);
    }

    // A screen reader's default action on a cell does what Ctrl+Enter does
    // there; a cell without a field editor becomes the current one.
    void aCellsDefaultActionOpensItsFieldEditor()
    {
        ScriptedPrompts prompts;
        SqlFormFixture f(QStringLiteral("SQLite"));
        const QString t = f.createTable("sqlpress", QStringLiteral("id integer primary key, b blob, v varchar(10)"));
        f.insertBlob(t, 1, QByteArray("abc"));
        f.exec(QStringLiteral("update %1 set v = 'AB'").arg(t));
        // As under a screen reader: the view reports focus and model changes.
        QAccessible::setActive(true);
        const auto inactive = qScopeGuard([] { QAccessible::setActive(false); });
        f.run(QStringLiteral("select * from %1").arg(t));
        QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(f.grid());
        QVERIFY(grid && grid->tableInterface());
        struct Case {
            int column;
            const char *name;
            TFieldEditor *opens; // nullptr: no field editor
        };
        const Case cases[] = {
            {1, "BLOB", f.form->LobCellEditor},
            {2, "AB", f.form->StringCellEditor},
            {0, "1", nullptr},
        };
        for (const Case &c : cases) {
            const QString what = QStringLiteral("column %1").arg(c.column);
            // Current is first put on another column, (column + 1) % 3, so the check below shows
            // the action made the pressed cell current. For column 2, current starts at column 0.
            f.grid()->setCurrentIndex(f.cell(0, (c.column + 1) % 3));
            QAccessibleInterface *cell = grid->tableInterface()->cellAt(0, c.column);
            QVERIFY2(cell && cell->actionInterface(), qPrintable(what));
            QCOMPARE(cell->role(), QAccessible::Cell);
            // The blob cell is named by its picture word, and the others by their values.
            QCOMPARE(cell->text(QAccessible::Name), QString::fromLatin1(c.name));
            // The cell interface maps to a child index and back to the same interface.
            QCOMPARE(grid->child(grid->indexOfChild(cell)), cell);
            const QStringList actions = cell->actionInterface()->actionNames();
            // Press comes first, so it is the default action.
            QVERIFY2(!actions.isEmpty() && actions.first() == QAccessibleActionInterface::pressAction(),
                     qPrintable(what));
            QWidget *const shown = editorShownBy(
                f, [&] { cell->actionInterface()->doAction(QAccessibleActionInterface::pressAction()); }, 2);
            QVERIFY2(shown == (c.opens ? c.opens->EditForm() : nullptr), qPrintable(what));
            QCOMPARE(f.grid()->currentIndex(), f.cell(0, c.column));
            QVERIFY(grid->tableInterface()->cellAt(0, c.column)->state().selected);
            QVERIFY2(f.grid()->isEnabled(), qPrintable(what));
        }
        QCOMPARE(f.form->LobCellEditor->DataSource(), nullptr);
        // A new result: the cells read it, and none is left of the old one.
        f.run(QStringLiteral("select v from %1").arg(t));
        QCOMPARE(grid->tableInterface()->columnCount(), 1);
        QCOMPARE(grid->tableInterface()->cellAt(0, 0)->text(QAccessible::Name), QStringLiteral("AB"));
        // No cell interface remains for a column the new result does not have.
        QCOMPARE(grid->tableInterface()->cellAt(0, 1), nullptr);
        // Four children: the one cell plus the header items. None are left over from the
        // three-column result.
        QCOMPARE(grid->childCount(), 2 * 2);
        QCOMPARE(grid->child(1)->role(), QAccessible::ColumnHeader);
        QCOMPARE(grid->child(1)->text(QAccessible::Name), QStringLiteral("v"));
    }

    void ctrlEndReachesTheLastRowOfTheResult_data() { backends(); }
    void ctrlEndReachesTheLastRowOfTheResult()
    {
        QFETCH(QString, backend);
        ScriptedPrompts prompts;
        SqlFormFixture f(backend);
        const QString t = f.createTable("sqlend", QStringLiteral("id integer primary key, name varchar(20)"));
        // Inserts 2500 numbered rows. SQLite gets them from a recursive CTE and the other backend
        // from generate_series.
        f.exec(QStringLiteral("insert into %1 select n, 'row ' || n from (%2) s")
                   .arg(t,
                        backend == u"SQLite" ? QStringLiteral("with recursive c(n) as (select 1 union all select n + 1 "
                                                              "from c where n < 2500) select n from c")
                                             : QStringLiteral("select generate_series(1, 2500) as n")));
        f.run(QStringLiteral("select * from %1 order by id").arg(t));
        // Only part of the rows has been fetched at first.
        QVERIFY(f.form->GridModel->rowCount() < 2500);
        f.grid()->setFocus();
        f.grid()->setCurrentIndex(f.cell(0, 1));
        // Ctrl+End fetches the rest and moves to the last row, staying in column 1.
        QTest::keyClick(f.grid(), Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(f.form->GridModel->rowCount(), 2500);
        // RecNo is 1-based (2500), while the view row is 0-based (2499).
        QCOMPARE(f.ds()->RecNo(), 2500);
        QCOMPARE(f.grid()->currentIndex().row(), 2499);
        QCOMPARE(f.grid()->currentIndex().column(), 1);
        QCOMPARE(f.grid()->currentIndex().data().toString(), QStringLiteral("row 2500"));
    }

    void theBlobEditorOpensOnTheChosenView_data() { backends(); }
    void theBlobEditorOpensOnTheChosenView()
    {
        QFETCH(QString, backend);
        ScriptedPrompts prompts;
        SqlFormFixture f(backend);
        const QString t = f.createTable("sqlview", "id integer primary key, b " + f.backend.blob);
        // The start of the bytes decides the view. The PNG signature gives Image, "{\rtf1" gives
        // Rich, "%PDF" gives Pdf, and null gives Hex. "rtf" after the start also gives Hex.
        f.insertBlob(t, 1, QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
        f.insertBlob(t, 2, QByteArray("{\\rtf1\\ansi hello}"));
        f.insertBlob(t, 3, QByteArray("%PDF-1.4\n%...."));
        f.insertBlob(t, 4, QVariant(QMetaType(QMetaType::QByteArray)));
        f.insertBlob(t, 5, QByteArray("0123456789rtf later"));
        f.run(QStringLiteral("select * from %1 order by id").arg(t));
        const QString expected[] = {ViewClass::Image, ViewClass::Rich, ViewClass::Pdf, ViewClass::BlobHex,
                                    ViewClass::BlobHex};
        auto *selector = static_cast<TBlobDBViewFormSelector *>(f.form->LobCellEditor->Selector());
        // One editor session per row, opened by a click on its blob cell.
        for (int row = 0; row < 5; ++row) {
            QString chosen, shown;
            f.withEditor(
                f.form->LobCellEditor,
                [&](TCommonFieldEditForm *w) {
                    chosen = selector->ChooseView();
                    shown = w->pgcData->tabText(w->pgcData->currentIndex());
                },
                [&] { f.form->grdDataCellClick(f.cell(row, 1)); });
            // The selector's choice and the tab actually shown have to agree for every row.
            QCOMPARE(chosen, expected[row]);
            const QString tabs[] = {QStringLiteral("Image"), QStringLiteral("Rich"), QStringLiteral("PDF"),
                                    QStringLiteral("Hex"), QStringLiteral("Hex")};
            QCOMPARE(shown, tabs[row]);
        }
        // The grid is enabled again and the editor has released the data source after the five
        // sessions.
        QVERIFY(f.grid()->isEnabled());
        QCOMPARE(f.form->LobCellEditor->DataSource(), nullptr);
    }

    void aRegisteredViewIsChosenAndShown()
    {
        {
            ScriptedPrompts prompts;
            // The program's image view is back however this test ends.
            const auto restore = qScopeGuard([] { RegisterImageDBViewForm(); });
            // A later view is only registered; the editor then opens on it.
            RegisterDBViewForm(ViewClass::Image, [](QWidget *parent) {
                auto *view = new TDBViewForm(parent);
                view->setWindowTitle(QStringLiteral("Image"));
                return view;
            });
            SqlFormFixture f(QStringLiteral("SQLite"));
            // Unregistered after the fixture exists. The GIF row below must still open on an Image
            // tab, and the null row on Hex.
            UnregisterDBViewForm(ViewClass::Image);
            const QString t = f.createTable("sqlimg", QStringLiteral("id integer primary key, b blob"));
            f.insertBlob(t, 1, QByteArray("GIF89a....", 10));
            f.insertBlob(t, 2, QVariant(QMetaType(QMetaType::QByteArray)));
            f.run(QStringLiteral("select * from %1 order by id").arg(t));
            for (const auto &[row, tab] : {std::pair{0, "Image"}, std::pair{1, "Hex"}}) {
                QString shown;
                f.withEditor(
                    f.form->LobCellEditor,
                    [&](TCommonFieldEditForm *w) { shown = w->pgcData->tabText(w->pgcData->currentIndex()); },
                    [&] { f.form->grdDataCellClick(f.cell(row, 1)); });
                QCOMPARE(shown, QString::fromLatin1(tab));
            }
        }
        // The tests after this one run with every view of the program.
        const std::unique_ptr<TDBViewForm> image(CreateDBViewForm(ViewClass::Image, nullptr));
        QVERIFY(dynamic_cast<TImageDBViewForm *>(image.get()));
    }

    void saveChangesAnsweredYesStoresNoKeeps_data() { backends(); }
    void saveChangesAnsweredYesStoresNoKeeps()
    {
        QFETCH(QString, backend);
        ScriptedPrompts prompts;
        SqlFormFixture f(backend);
        const QString t = f.createTable("sqlsave", "id integer primary key, b " + f.backend.blob);
        const QByteArray old("old value");
        f.insertBlob(t, 1, old);
        // 70000 bytes, more than fit in 16 bits, from fresh[i] = char(i * 7 + (i >> 8)). For
        // example, i = 300 gives 2100 + 1 = 2101, stored as 53 after wrapping to a byte.
        QByteArray fresh(70000, '\0');
        for (int i = 0; i < fresh.size(); ++i)
            fresh[i] = char(i * 7 + (i >> 8));
        const QString in = QDir(f.dir).filePath(QStringLiteral("in.bin"));
        QFile file(in);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(fresh) == fresh.size());
        file.close();
        f.run(QStringLiteral("select * from %1").arg(t));
        const QString select = QStringLiteral("select b from %1 where id = 1").arg(t);

        // Loaded, then No: the database keeps the old bytes.
        prompts->ExpectText(TPromptKind::OpenFile, in);
        prompts->ExpectQuestion(QMessageBox::No);
        f.withEditor(
            f.form->LobCellEditor, [](TCommonFieldEditForm *w) { w->acLoad->trigger(); },
            [&] { f.form->grdDataCellClick(f.cell(0, 1)); });
        QCOMPARE(prompts->Last().text, QStringLiteral("Save Changes?"));
        QCOMPARE(prompts->Last().title, QStringLiteral("Save"));
        // The save question has its own title and no icon.
        QCOMPARE(prompts->Last().icon, QMessageBox::NoIcon);
        QCOMPARE(f.scalar(select).toByteArray(), old);
        QCOMPARE(f.ds()->State(), TDataSetState::dsBrowse);

        // Loaded, then Yes: the file's bytes, exactly.
        prompts->ExpectText(TPromptKind::OpenFile, in);
        prompts->ExpectQuestion(QMessageBox::Yes);
        f.withEditor(
            f.form->LobCellEditor, [](TCommonFieldEditForm *w) { w->acLoad->trigger(); },
            [&] { f.form->grdDataCellClick(f.cell(0, 1)); });
        // Yes stores the loaded file byte for byte.
        QCOMPARE(f.scalar(select).toByteArray(), fresh);
        // The cell now shows the BLOB picture.
        QCOMPARE(f.form->LobPictureIndex(f.cell(0, 1)), 1);

        // Saved to a file: the same bytes; closing without an edit asks nothing.
        const QString out = QDir(f.dir).filePath(QStringLiteral("out.bin"));
        // Saving to a file asks for the path and then confirms with an Information prompt. Nothing
        // was edited, so closing raises no save question.
        prompts->ExpectText(TPromptKind::SaveFile, out);
        prompts->Expect(TPromptKind::Information);
        f.withEditor(
            f.form->LobCellEditor, [](TCommonFieldEditForm *w) { w->acSave->trigger(); },
            [&] { f.form->grdDataCellClick(f.cell(0, 1)); });
        QCOMPARE(prompts->Last().text, QStringLiteral("File ") + out + QStringLiteral(" saved."));
        QCOMPARE(prompts->Last().title, QStringLiteral("Quorvane"));
        QFile saved(out);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), fresh);
    }

    void aFailedSaveShowsTheMessageAndKeepsTheLoadedValue()
    {
        ScriptedPrompts prompts;
        SqlFormFixture f(QStringLiteral("SQLite"));
        const QString t =
            f.createTable("sqlcheck", QStringLiteral("id integer primary key, b blob check (length(b) < 10)"));
        f.insertBlob(t, 1, QByteArray("small"));
        const QString in = QDir(f.dir).filePath(QStringLiteral("big.bin"));
        QFile file(in);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray(100, 'x')) == 100);
        file.close();
        f.run(QStringLiteral("select * from %1").arg(t));
        prompts->ExpectText(TPromptKind::OpenFile, in);
        prompts->ExpectQuestion(QMessageBox::Yes);
        prompts->Expect(TPromptKind::Error);
        // Through the grid's click, as a user opens it (the command guard shows the failure).
        f.withEditor(
            f.form->LobCellEditor, [](TCommonFieldEditForm *w) { w->acLoad->trigger(); },
            [&] { emit f.grid()->clicked(f.cell(0, 1)); });
        // The database's message names the CHECK.
        QVERIFY2(prompts->Last().text.contains(QStringLiteral("CHECK")), qPrintable(prompts->Last().text));
        // The loaded value stays in the row in edit (100 bytes), while the database keeps "small".
        QCOMPARE(f.ds()->State(), TDataSetState::dsEdit);
        QCOMPARE(f.ds()->DataSize(1), 100);
        QVERIFY(f.grid()->isEnabled());
        QCOMPARE(f.scalar(QStringLiteral("select b from %1").arg(t)).toByteArray(), QByteArray("small"));
        f.ds()->Cancel();
    }

    void priorAndNextAtTheEnds()
    {
        ScriptedPrompts prompts;
        SqlFormFixture f(QStringLiteral("SQLite"));
        const QString t = f.createTable("sqlnav", QStringLiteral("id integer primary key, b blob"));
        for (int i = 1; i <= 3; ++i)
            f.insertBlob(t, i, QByteArray(i, 'x'));
        f.run(QStringLiteral("select * from %1 order by id").arg(t));
        QList<QPair<bool, bool>> states;
        QList<qint64> sizes;
        f.withEditor(
            f.form->LobCellEditor,
            [&](TCommonFieldEditForm *w) {
                // Records whether Prior and Next are enabled, and the size of the value the editor
                // is bound to.
                auto note = [&] {
                    states << qMakePair(w->actPrior->isEnabled(), w->actNext->isEnabled());
                    sizes << f.form->LobCellEditor->DataLink()->DataSize();
                };
                note();
                w->actNext->trigger();
                note();
                w->actNext->trigger();
                note();
                w->actNext->trigger(); // tries past the end
                note();
                w->actPrior->trigger();
                note();
            },
            [&] { f.form->grdDataCellClick(f.cell(0, 1)); });
        // On the first row Prior is disabled. Next past the last row leaves it on size 3 and
        // disables Next. Prior then returns to row 2.
        const QList<QPair<bool, bool>> expected = {
            {false, true}, {true, true}, {true, true}, {true, false}, {true, true}};
        QCOMPARE(states, expected);
        QCOMPARE(sizes, (QList<qint64>{1, 2, 3, 3, 2}));
        // The grid follows the editor's moves and ends on row 2, which is view row 1.
        QCOMPARE(f.ds()->RecNo(), 2);
        QCOMPARE(f.grid()->currentIndex().row(), 1);
    }

    void priorAndNextByKeysTabPicturesAndSearchKeysInTheMenu()
    {
        ScriptedPrompts prompts;
        SqlFormFixture f(QStringLiteral("SQLite"));
        const QString t = f.createTable("sqlkeynav", QStringLiteral("id integer primary key, b blob"));
        for (int i = 1; i <= 3; ++i)
            f.insertBlob(t, i, QByteArray(i, 'x'));
        f.run(QStringLiteral("select * from %1 order by id").arg(t));
        QList<qint64> sizes;
        QStringList findKeys;
        QList<QImage> pictures;
        f.withEditor(
            f.form->LobCellEditor,
            [&](TCommonFieldEditForm *w) {
                w->activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(w));
                sizes << f.form->LobCellEditor->DataLink()->DataSize();
                // Alt+Right moves to the next row and Alt+Left to the previous one.
                for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Left}) {
                    // Moving rebinds the views: the keys go to the window as it stands then.
                    QCoreApplication::processEvents();
                    w->activateWindow();
                    QVERIFY(QTest::qWaitForWindowActive(w));
                    QTest::keyClick(w, key, Qt::AltModifier);
                    sizes << f.form->LobCellEditor->DataLink()->DataSize();
                }
                // The Search menu shows the keys of the view it runs (none for a view without search).
                for (const QString &tab : {QStringLiteral("Text"), QStringLiteral("Hex"), QStringLiteral("Html")}) {
                    for (int i = 0; i < w->pgcData->count(); ++i)
                        if (w->pgcData->tabText(i) == tab)
                            w->pgcData->setCurrentIndex(i);
                    findKeys << tab + ": " + w->mniSearchFind->shortcut().toString() + " / "
                            + w->mniSearchFindNext->shortcut().toString() + " / "
                            + w->mniSearchReplace->shortcut().toString();
                }
                for (int i = 0; i < w->pgcData->count(); ++i)
                    pictures << w->pgcData->tabIcon(i).pixmap(16, 16).toImage();
            },
            [&] { f.form->grdDataCellClick(f.cell(0, 1)); });
        QCOMPARE(sizes, (QList<qint64>{1, 2, 3, 2}));
        // Text and Hex have Find and Find Next but no Replace key. Html shows none at all.
        QCOMPARE(findKeys, (QStringList{"Text: Ctrl+F / F3 / ", "Hex: Ctrl+F / F3 / ", "Html:  /  / "}));
        // Nine tabs, each with its own picture.
        QCOMPARE(pictures.size(), 9);
        for (int i = 0; i < pictures.size(); ++i) {
            QVERIFY2(!pictures.at(i).isNull(), qPrintable(QString::number(i)));
            for (int j = i + 1; j < pictures.size(); ++j)
                QVERIFY2(pictures.at(i) != pictures.at(j), qPrintable(QStringLiteral("%1 %2").arg(i).arg(j)));
        }
        // The string editor's tabs carry the same pictures as the views they show.
        QTabWidget *stringTabs =
            f.form->StringCellEditor->EditForm()->findChild<QTabWidget *>(QStringLiteral("pgcData"));
        // The string editor's first two tabs reuse the pictures of the large-object editor's tabs
        // 0 and 7.
        QCOMPARE(stringTabs->tabIcon(0).pixmap(16, 16).toImage(), pictures.at(0));
        QCOMPARE(stringTabs->tabIcon(1).pixmap(16, 16).toImage(), pictures.at(7));
    }

    void aResultWithoutKeyOpensTheEditorReadOnly()
    {
        ScriptedPrompts prompts;
        SqlFormFixture f(QStringLiteral("PostgreSQL"));
        // No primary key, so the result cannot be modified.
        const QString t = f.createTable("sqlnokey", QStringLiteral("id integer, b bytea"));
        f.insertBlob(t, 1, QByteArray("abc"));
        f.run(QStringLiteral("select * from %1").arg(t));
        QVERIFY(!f.ds()->CanModify());
        QString caption;
        bool loadEnabled = true;
        f.withEditor(
            f.form->LobCellEditor,
            [&](TCommonFieldEditForm *w) {
                caption = w->windowTitle();
                loadEnabled = w->acLoad->isEnabled();
            },
            [&] { f.form->grdDataCellClick(f.cell(0, 1)); });
        // The caption marks the read-only state, and Load is disabled.
        QCOMPARE(caption, QStringLiteral("Column: b  (ReadOnly)"));
        QVERIFY(!loadEnabled);
    }

    void aPendingEditIsPostedBeforeACellEditorOpens_data() { backends(); }
    void aPendingEditIsPostedBeforeACellEditorOpens()
    {
        QFETCH(QString, backend);
        ScriptedPrompts prompts;
        SqlFormFixture f(backend);
        const QString t = f.table("sqlpend");
        f.exec(QStringLiteral("create table %1 (id integer primary key, b %2, qty integer not null)")
                   .arg(t, f.backend.blob));
        f.exec(QStringLiteral("insert into %1 (id, qty) values (1, 1)").arg(t));
        f.run(QStringLiteral("select * from %1").arg(t));
        // An unposted edit is made before the click. It is posted first, so the editor opens
        // writable and the database has 5.
        f.ds()->Edit();
        f.ds()->SetText(2, QStringLiteral("5"));
        QString caption;
        f.withEditor(
            f.form->LobCellEditor, [&](TCommonFieldEditForm *w) { caption = w->windowTitle(); },
            [&] { f.form->grdDataCellClick(f.cell(0, 1)); });
        QCOMPARE(caption, QStringLiteral("Column: b"));
        QCOMPARE(f.scalar(QStringLiteral("select qty from %1").arg(t)).toInt(), 5);

        // A pending edit that cannot be posted: the message, no editor, values kept.
        f.ds()->Edit();
        // Empty text makes qty NULL, against NOT NULL. The click reports the failure and opens no
        // editor. The row stays in edit with NULL, and the database keeps 5.
        f.ds()->SetText(2, QString());
        prompts->Expect(TPromptKind::Error);
        f.form->grdDataCellClick(f.cell(0, 1));
        QVERIFY(!f.form->LobCellEditor->EditForm()->isVisible());
        QCOMPARE(f.ds()->State(), TDataSetState::dsEdit);
        QVERIFY(f.ds()->IsNull(2));
        QCOMPARE(f.scalar(QStringLiteral("select qty from %1").arg(t)).toInt(), 5);
        f.ds()->Cancel();
    }

    void aStringCellOpensTheStringEditorOnText()
    {
        ScriptedPrompts prompts;
        SqlFormFixture f(QStringLiteral("SQLite"));
        const QString t = f.createTable("sqlstr", QStringLiteral("id integer primary key, v varchar(10)"));
        f.exec(QStringLiteral("insert into %1 values (1, 'AB')").arg(t));
        f.run(QStringLiteral("select * from %1").arg(t));
        QString tab, shown;
        f.withEditor(
            f.form->StringCellEditor,
            [&](TCommonFieldEditForm *w) {
                tab = w->pgcData->tabText(w->pgcData->currentIndex());
                shown = w->pgcData->currentWidget()->findChild<QPlainTextEdit *>("DBMemo")->toPlainText();
            },
            [&] {
                // A click on the cell's "..." button, as a user makes it.
                const QRect rect = f.grid()->visualRect(f.cell(0, 1));
                QTest::mouseClick(f.grid()->viewport(), Qt::LeftButton, {},
                                  TSqlGridDelegate::ButtonRect(rect).center());
            });
        QCOMPARE(tab, QStringLiteral("Text"));
        QCOMPARE(shown, QStringLiteral("AB"));
    }

    void aTextCellShowsItsWholeTextBesideItsButton()
    {
        ScriptedPrompts prompts;
        SqlFormFixture f(QStringLiteral("SQLite"));
        const QFontMetrics fm(f.grid()->font());
        // Short, and just under the widest column the grid sizes to.
        QString wide = QStringLiteral("w");
        // Grows a run of 'w' while one more would stay under 285 pixels, so its width ends just
        // under 285. For example, a 10-pixel 'w' gives 28 of them, 280 pixels.
        while (fm.horizontalAdvance(wide + QLatin1Char('w')) < 285)
            wide += QLatin1Char('w');
        const QString t = f.createTable("sqlwide", QStringLiteral("id integer primary key, v varchar(200)"));
        f.exec(QStringLiteral("insert into %1 values (1, 'harbour.png'), (2, '%2')").arg(t, wide));
        f.run(QStringLiteral("select * from %1 order by id").arg(t));
        // The focus frame margin plus one pixel on each side.
        const int margins = 2 * (f.grid()->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, f.grid()) + 1);
        for (int row = 0; row < 2; ++row) {
            const QRect cell = f.grid()->visualRect(f.cell(row, 1));
            // The space between the cell's left edge and its button, which the full text plus
            // margins has to fit into.
            const int room = TSqlGridDelegate::ButtonRect(cell).left() - cell.left();
            const QString text = f.cell(row, 1).data().toString();
            QVERIFY2(fm.horizontalAdvance(text) + margins < room,
                     qPrintable(QStringLiteral("%1: %2 + %3 in %4")
                                    .arg(text)
                                    .arg(fm.horizontalAdvance(text))
                                    .arg(margins)
                                    .arg(room)));
        }
    }

    void aBytesCellTakesNoTypingAndOpensTheBytesEditor()
    {
        ScriptedPrompts prompts;
        SqlFormFixture f(QStringLiteral("MariaDB"));
        const QString t = f.createTable("sqlbytes", QStringLiteral("id integer primary key, v varbinary(8)"));
        f.exec(QStringLiteral("insert into %1 values (1, x'0102ff')").arg(t));
        f.run(QStringLiteral("select * from %1").arg(t));
        // A varbinary column reads as a bytes field.
        QVERIFY(IsBytesFieldType(f.ds()->Field(1).type));
        QVERIFY(f.form->HasCellButton(f.cell(0, 1)));
        // Bytes cells get a button but no in-place editing.
        QVERIFY(!(f.cell(0, 1).flags() & Qt::ItemIsEditable));
        QString tab;
        QByteArray shown;
        f.withEditor(
            f.form->BytesCellEditor,
            [&](TCommonFieldEditForm *w) {
                tab = w->pgcData->tabText(w->pgcData->currentIndex());
                // The Hex tab shows the stored bytes as they are.
                shown = w->pgcData->currentWidget()->findChild<THexEditor *>()->Data();
            },
            [&] { f.form->OnBinaryClick(f.cell(0, 1)); });
        QCOMPARE(tab, QStringLiteral("Hex"));
        QCOMPARE(shown, QByteArray("\x01\x02\xFF"));
        // Not typed into in place: Enter opens it as well.
        shown.clear();
        f.grid()->setFocus();
        f.grid()->setCurrentIndex(f.cell(0, 1));
        f.withEditor(
            f.form->BytesCellEditor,
            [&](TCommonFieldEditForm *w) { shown = w->pgcData->currentWidget()->findChild<THexEditor *>()->Data(); },
            [&] { QTest::keyClick(f.grid(), Qt::Key_Return); });
        QCOMPARE(shown, QByteArray("\x01\x02\xFF"));
    }

    void theEditorAndItsCommands()
    {
        ScriptedPrompts prompts;
        SqlFormFixture f(QStringLiteral("SQLite"));
        TSqlForm *form = f.form.get();
        QCOMPARE(form->windowTitle(), QStringLiteral("Query"));
        QVERIFY(form->pnlGrid->isVisible());

        // Highlighting and line numbers.
        form->edtSql->setPlainText(QStringLiteral("select 'x' -- note\nfrom t"));
        const QTextBlock first = form->edtSql->document()->firstBlock();
        // In "select 'x' -- note", column 0 is the keyword, 8 is inside the quotes, and 13 is
        // after the "--".
        QCOMPARE(form->SynSQLSyn1->TokenAt(first, 0), TSqlHighlighter::TToken::Keyword);
        QCOMPARE(form->SynSQLSyn1->TokenAt(first, 8), TSqlHighlighter::TToken::String);
        QCOMPARE(form->SynSQLSyn1->TokenAt(first, 13), TSqlHighlighter::TToken::Comment);
        // Text starts right of the line-number area.
        QVERIFY(form->edtSql->viewport()->geometry().left() >= form->edtSql->LineNumberAreaWidth());
        // Comments and quoted text that run over lines, doubled quotes, numbers.
        form->edtSql->setPlainText(QStringLiteral("/* a\nselect */ select 'it''s\nfrom' from \"t\" where n = 12"));
        const QTextBlock second = form->edtSql->document()->findBlockByNumber(1);
        using T = TSqlHighlighter::TToken;
        const QList<QPair<int, T>> tokens = {
            {0, T::Comment}, {8, T::Comment}, {10, T::Keyword}, {18, T::String}, {22, T::String}};
        // The first line also has to stay a comment, whatever later lines hold.
        for (const auto &[pos, token] : tokens)
            QVERIFY2(form->SynSQLSyn1->TokenAt(form->edtSql->document()->firstBlock(), 0) == T::Comment
                         && form->SynSQLSyn1->TokenAt(second, pos) == token,
                     qPrintable(QString::number(pos)));
        const QTextBlock third = form->edtSql->document()->findBlockByNumber(2);
        QCOMPARE(form->SynSQLSyn1->TokenAt(third, 0), T::String);      // "from'" still quoted
        QCOMPARE(form->SynSQLSyn1->TokenAt(third, 6), T::Keyword);     // from
        QCOMPARE(form->SynSQLSyn1->TokenAt(third, 11), T::Identifier); // "t"
        QCOMPARE(form->SynSQLSyn1->TokenAt(third, 25), T::Number);

        // Word wrap follows the button.
        QVERIFY(!form->edtSql->WordWrap());
        form->btnWrap->trigger();
        QVERIFY(form->edtSql->WordWrap());
        form->btnWrap->trigger();
        QVERIFY(!form->edtSql->WordWrap());

        // F5 and F8 run.
        QCOMPARE(form->actRunSql->shortcuts(),
                 (QList<QKeySequence>{QKeySequence(Qt::Key_F8), QKeySequence(Qt::Key_F5)}));
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
        form->edtSql->setFocus();
        form->edtSql->setPlainText(QStringLiteral("select 41 + 1"));
        QTest::keyClick(form->edtSql, Qt::Key_F5);
        // F5 in the editor ran the statement, and the grid holds 42.
        QCOMPARE(f.cell(0, 0).data().toInt(), 42);

        // Save Sql and Open Sql: every line with a line break, loaded as written.
        const QString file = QDir(f.dir).filePath(QStringLiteral("q.sql"));
        // Saved with CRLF after every line, the last one included. Loading it gives back the text
        // with LF line ends and a final line break.
        form->edtSql->setPlainText(QStringLiteral("select * from [a b]\nwhere 1 = 1"));
        prompts->ExpectText(TPromptKind::SaveFile, file);
        form->tbSave->trigger();
        // The filter is written as description, "|", then pattern.
        QCOMPARE(prompts->Last().filter, QStringLiteral("Sql file (*.sql)|*.sql"));
        QCOMPARE(prompts->Last().defaultExt, QStringLiteral("sql"));
        QFile saved(file);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("select * from [a b]\r\nwhere 1 = 1\r\n"));
        form->actClear->trigger();
        QVERIFY(form->edtSql->toPlainText().isEmpty());
        prompts->ExpectText(TPromptKind::OpenFile, file);
        form->tbLoad->trigger();
        QCOMPARE(form->edtSql->toPlainText(), QStringLiteral("select * from [a b]\nwhere 1 = 1\n"));
    }

    void theElapsedTimeUsesTheLocalesDecimalSeparatorOnly()
    {
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        const QLocale german(QLocale::German, QLocale::Germany);
        struct Case {
            double ms;
            QLocale locale;
            const char *expected;
        };
        // The milliseconds are shown as seconds, with trailing zeros dropped. There is no
        // thousands separator, and only the decimal separator follows the locale. For example,
        // 1234500 gives "1234.5" in English and "1234,5" in German, and 1234567000 gives
        // "1234567".
        const Case cases[] = {
            {0, english, "0 seconds. "},
            {20, german, "0,02 seconds. "},
            {1500, english, "1.5 seconds. "},
            {1234500, english, "1234.5 seconds. "},
            {1234500, german, "1234,5 seconds. "},
            {98765432, english, "98765.432 seconds. "},
            {1234567000, german, "1234567 seconds. "},
        };
        for (const Case &c : cases)
            QCOMPARE(TSqlForm::ElapsedText(c.ms, c.locale), QString::fromUtf8(c.expected));
        // The run's message follows the default locale.
        const QLocale before;
        QLocale::setDefault(german);
        const QString shown = TSqlForm::ElapsedText(2500);
        QLocale::setDefault(before);
        QCOMPARE(shown, QStringLiteral("2,5 seconds. "));
    }

    void accessViewEditDataKeepsTheQuotedName()
    {
        // The statement View/Edit Data builds for an Access table is run as
        // it stands: the brackets keep a name with a blank or a keyword one name.
        ScriptedPrompts prompts;
        TUniConnection access(QStringLiteral("Access"));
        // The form and dictionary use an Access connection that is never connected; only statement
        // text is built here.
        TSqlForm form(&access);
        TDBDictionary dictionary;
        dictionary.SetConnection(&access);
        const struct {
            const char *name, *sql;
        } cases[] = {{"Order Details", "select * from [Order Details]"},
                     {"Order", "select * from [Order]"},
                     {"a]b", "select * from [a]]b]"}};
        for (const auto &c : cases) {
            form.SetSqlText(dictionary.GetExactSelectAllSQL(QString(), QString::fromUtf8(c.name)));
            QCOMPARE(form.edtSql->toPlainText(), QString::fromUtf8(c.sql));
        }
        // Brackets inside a quoted string and around a name are left as written.
        form.SetSqlText(QStringLiteral("select '[x]' from [Order Details]"));
        QCOMPARE(form.edtSql->toPlainText(), QStringLiteral("select '[x]' from [Order Details]"));
    }

private:
    // Each backend, keyed by its server letter, words the violation differently; any letter other
    // than the first two gets the third wording.
    static QString uniqueWords(const SqlBackend &b)
    {
        return b.server == 'S' ? QStringLiteral("UNIQUE")
            : b.server == 'P'  ? QStringLiteral("duplicate key")
                               : QStringLiteral("Duplicate entry");
    }
    static QString notNullWords(const SqlBackend &b)
    {
        return b.server == 'S' ? QStringLiteral("NOT NULL")
            : b.server == 'P'  ? QStringLiteral("null value")
                               : QStringLiteral("cannot be null");
    }
    // Types into a cell's in-place editor and presses Enter, as a user does.
    static void typeInto(SqlFormFixture &f, const QModelIndex &cell, const QString &text)
    {
        f.grid()->setCurrentIndex(cell);
        f.grid()->edit(cell);
        QLineEdit *editor = nullptr;
        // The last visible line edit, which is the grid's open editor.
        for (QLineEdit *e : f.grid()->findChildren<QLineEdit *>())
            if (e->isVisible())
                editor = e;
        QVERIFY(editor);
        editor->selectAll();
        // del clears the selected text, so an empty text leaves the cell empty.
        editor->del();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // Enter commits on a queued call; what that posts runs on the next turn.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        // processEvents does not run deferred deletes here, so the closed editor is destroyed
        // explicitly. Later lookups then cannot find it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

QV_UI_TEST_MAIN(SqlFormTest)
#include "sqlform_test.moc"
