// Editing rows of the SQL window's grid with real clicks and key presses:
// Escape cancels a row, a failed post is shown once per user action, the
// grid's current row is always the data set's row, and a changed row is
// not dropped unasked when the text runs again or the window closes.
#include "support/SqlGridUser.h"
#include "support/UiTestMain.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QPointer>
#include <QToolBar>
#include <functional>

class SqlGridRowsTest : public QObject {
    Q_OBJECT

    static QString pkTable(SqlFormFixture &f)
    {
        const QString t = f.createTable(
            "gridpk", QStringLiteral("id integer primary key, name varchar(20), qty integer, note varchar(20)"));
        f.exec(QStringLiteral("insert into %1 values (1, 'one', 1, 'a'), (2, 'two', 2, 'b'), (3, 'three', 3, 'c')")
                   .arg(t));
        f.run(QStringLiteral("select id, name, qty*2 as dbl, note from %1 order by id").arg(t));
        f.form->activateWindow();
        f.grid()->setFocus();
        return t;
    }

private slots:
    // As in any data grid: Escape with no cell editor open cancels the row's
    // changes; Escape in an open editor drops that editor's text only.
    void escapeCancelsTheRowsChanges()
    {
        ScriptedPrompts prompts; // no box expected
        SqlFormFixture f(QStringLiteral("SQLite"));
        modalBoxes(prompts, f);
        const QString t = pkTable(f);
        QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
        GridUser u{f};
        auto name = [&](int id) {
            return f.scalar(QStringLiteral("select name from %1 where id = %2").arg(t).arg(id)).toString();
        };

        // A typed value handed to the row by a navigator button.
        u.click(0, 1);
        u.key(Qt::Key_F2);
        u.key(Qt::Key_A, Qt::ControlModifier);
        u.type(QStringLiteral("Q"));
        u.nav("nbEdit");
        QCOMPARE(f.cell(0, 1).data().toString(), QStringLiteral("Q"));
        QCOMPARE(f.ds()->State(), TDataSetState::dsEdit);
        u.key(Qt::Key_Escape);
        QCOMPARE(f.ds()->State(), TDataSetState::dsBrowse);
        QCOMPARE(f.cell(0, 1).data().toString(), QStringLiteral("one"));
        u.key(Qt::Key_Escape);
        u.click(1, 1);
        QCOMPARE(name(1), QStringLiteral("one"));
        QVERIFY(u.together());

        // The first Escape closes the editor of the note, the second cancels the name too.
        u.click(1, 3);
        u.click(1, 1);
        u.key(Qt::Key_F2);
        u.key(Qt::Key_A, Qt::ControlModifier);
        u.type(QStringLiteral("Q"));
        u.nav("nbEdit");
        u.click(1, 3);
        u.key(Qt::Key_F2);
        u.type(QStringLiteral("N"));
        QVERIFY(u.editor());
        u.key(Qt::Key_Escape);
        QVERIFY(!u.editor());
        QCOMPARE(f.ds()->State(), TDataSetState::dsEdit);
        QCOMPARE(f.cell(1, 3).data().toString(), QStringLiteral("b"));
        QCOMPARE(f.cell(1, 1).data().toString(), QStringLiteral("Q"));
        u.key(Qt::Key_Escape);
        QCOMPARE(f.ds()->State(), TDataSetState::dsBrowse);
        QCOMPARE(f.cell(1, 1).data().toString(), QStringLiteral("two"));
        u.click(2, 1);
        QCOMPARE(name(2), QStringLiteral("two"));

        // "Cancel edit" drops a cell editor's text unread: no box for text that would not fit.
        u.click(2, 0);
        u.key(Qt::Key_F2);
        u.type(QStringLiteral("x"));
        u.nav("nbCancel");
        QCOMPARE(f.ds()->State(), TDataSetState::dsBrowse);
        QVERIFY(!u.editor());
        QCOMPARE(f.cell(2, 0).data().toString(), QStringLiteral("3"));

        // An inserted row goes again, and nothing is stored.
        u.nav("nbInsert");
        const int inserted = f.ds()->CurrentRow();
        u.click(inserted, 1);
        u.key(Qt::Key_F2);
        u.type(QStringLiteral("new"));
        u.nav("nbEdit");
        QCOMPARE(f.form->GridModel->rowCount(), 4);
        u.key(Qt::Key_Escape);
        QCOMPARE(f.ds()->State(), TDataSetState::dsBrowse);
        QCOMPARE(f.form->GridModel->rowCount(), 3);
        QVERIFY(u.together());
        u.click(0, 1);
        QCOMPARE(f.scalar(QStringLiteral("select count(*) from %1").arg(t)).toInt(), 3);
        QCOMPARE(prompts->Calls.size(), 0);
    }

    // In the main window the form sits in an MDI window, which takes the
    // focus of a click on a part that takes none (the navigator): the focus
    // must stay where the user works, so Escape still reaches the grid and a
    // cell editor's text goes to the row by the button, not by losing focus.
    void aNavigatorClickInAnMdiWindowLeavesTheFocus()
    {
        ScriptedPrompts prompts; // no box expected
        QMdiArea area;           // outlives the form the fixture deletes
        SqlFormFixture f(QStringLiteral("SQLite"));
        modalBoxes(prompts, f);
        const QString t = pkTable(f);
        area.addSubWindow(f.form.get());
        area.resize(1000, 700);
        area.show();
        f.form->show();
        area.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&area));
        GridUser u{f};

        u.click(0, 1);
        u.key(Qt::Key_F2);
        u.key(Qt::Key_A, Qt::ControlModifier);
        u.type(QStringLiteral("Q"));
        QWidget *editor = u.editor();
        QVERIFY(editor);
        u.nav("nbEdit");
        QCOMPARE(QApplication::focusWidget(), f.grid());
        QCOMPARE(f.cell(0, 1).data().toString(), QStringLiteral("Q"));
        u.key(Qt::Key_Escape);
        QCOMPARE(f.ds()->State(), TDataSetState::dsBrowse);
        QCOMPARE(f.cell(0, 1).data().toString(), QStringLiteral("one"));

        // A click with the SQL text focused leaves the focus in the text.
        f.form->edtSql->setFocus();
        u.nav("nbNext");
        QCOMPARE(QApplication::focusWidget(), f.form->edtSql);
        QCOMPARE(f.ds()->CurrentRow(), 1);
        QCOMPARE(prompts->Calls.size(), 0);
    }

    // A post the database refuses is tried once per user action and shown
    // once; while its box is up and after it, grid and record stay on the row.
    void aRefusedPostIsShownOncePerAction_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("words");
        QTest::newRow("SQLite") << "SQLite"
                                << "UNIQUE";
        QTest::newRow("PostgreSQL") << "PostgreSQL"
                                    << "duplicate key";
    }
    void aRefusedPostIsShownOncePerAction()
    {
        QFETCH(QString, backend);
        QFETCH(QString, words);
        ScriptedPrompts prompts;
        SqlFormFixture f(backend);
        QStringList apart; // boxes shown while the grid was on another row than the record
        modalBoxes(prompts, f, [&](const TPromptCall &call) {
            if (f.grid()->currentIndex().row() != f.ds()->CurrentRow())
                apart << call.text;
        });
        const QString t = pkTable(f);
        QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
        GridUser u{f};
        u.click(1, 0);
        u.key(Qt::Key_F2);
        u.key(Qt::Key_A, Qt::ControlModifier);
        u.type(QStringLiteral("1")); // the key of the first row
        QVERIFY(u.editor());

        const struct {
            const char *action;
            std::function<void()> act;
        } actions[] = {
            {"Down, the cell editor open", [&] { u.key(Qt::Key_Down); }},
            {"Down", [&] { u.key(Qt::Key_Down); }},
            {"Up", [&] { u.key(Qt::Key_Up); }},
            {"click on another row", [&] { u.click(2, 1); }},
            {"double click on another row",
             [&] {
                 // What a double click sends: press, release, double click, release.
                 const QPoint at = f.grid()->visualRect(f.cell(0, 3)).center();
                 QTest::mouseClick(f.grid()->viewport(), Qt::LeftButton, {}, at);
                 QTest::mouseDClick(f.grid()->viewport(), Qt::LeftButton, {}, at);
                 QTest::mouseRelease(f.grid()->viewport(), Qt::LeftButton, {}, at);
                 u.settle();
             }},
            {"click on another row's header",
             [&] {
                 QHeaderView *rows = f.grid()->verticalHeader();
                 QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                                   QPoint(rows->width() / 2, rows->sectionViewportPosition(2) + 4));
                 u.settle();
             }},
            {"Next record", [&] { u.nav("nbNext"); }},
            {"Last record", [&] { u.nav("nbLast"); }},
            {"Ctrl+End", [&] { u.key(Qt::Key_End, Qt::ControlModifier); }},
        };
        for (const auto &a : actions) {
            const qsizetype before = prompts->Calls.size();
            prompts->Expect(TPromptKind::Error);
            a.act();
            QVERIFY2(prompts->Calls.size() == before + 1,
                     qPrintable(QStringLiteral("%1: %2 boxes").arg(a.action).arg(prompts->Calls.size() - before)));
            QVERIFY2(prompts->Last().text.contains(words), qPrintable(prompts->Last().text));
            QVERIFY2(f.ds()->CurrentRow() == 1 && u.together(), a.action);
            QCOMPARE(f.ds()->State(), TDataSetState::dsEdit);
            QCOMPARE(f.cell(1, 0).data().toString(), QStringLiteral("1"));
            QVERIFY(!u.editor());
            // Nothing else looks chosen either.
            QVERIFY2(f.grid()->selectionModel()->selectedIndexes() == QModelIndexList{f.cell(1, 0)}, a.action);
        }
        QVERIFY2(apart.isEmpty(), qPrintable(apart.join(u'\n')));
        QCOMPARE(f.scalar(QStringLiteral("select name from %1 where id = 2").arg(t)).toString(), QStringLiteral("two"));

        // Corrected, the same move goes ahead.
        QCOMPARE(f.grid()->currentIndex(), f.cell(1, 0));
        u.key(Qt::Key_F2);
        u.key(Qt::Key_A, Qt::ControlModifier);
        u.type(QStringLiteral("20"));
        u.key(Qt::Key_Down);
        QCOMPARE(f.ds()->CurrentRow(), 2);
        QVERIFY(u.together());
        QCOMPARE(f.scalar(QStringLiteral("select name from %1 where id = 20").arg(t)).toString(),
                 QStringLiteral("two"));
    }

    // Opening a cell's editor and leaving it as it opened (Enter, then
    // another row) writes nothing: the editor may show less than the value.
    void anEditorLeftAsItOpenedWritesNothing_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("columns");
        QTest::addColumn<QString>("values");
        QTest::addColumn<QString>("asText"); // the row as the server writes it out
        QTest::newRow("SQLite") << "SQLite"
                                << "ts timestamp, t time, b boolean, c varchar(10), f real"
                                << "'2024-01-02 03:04:05.123456', '03:04:05.123456', 'true', null, 1e300"
                                << "quote(ts)||quote(t)||quote(b)||quote(c)||quote(f)";
        QTest::newRow("PostgreSQL") << "PostgreSQL"
                                    << "ts timestamp(6), tz timestamptz, t time(6), tt timetz, c char(4), f real, "
                                       "d double precision"
                                    << "'2024-01-02 03:04:05.123456', '2024-01-02 03:04:05.123456+05:30', "
                                       "'03:04:05.123456', '03:04:05+05:30', null, 'Infinity', 0.125"
                                    << "concat_ws('|', ts, tz, t, tt, coalesce(c, '-'), f, d)";
        QTest::newRow("MariaDB") << "MariaDB"
                                 << "ts datetime(6), t time(6), c varchar(10), bt bit(5), e enum('a','b')"
                                 << "'2024-01-02 03:04:05.123456', '-838:59:59', null, b'10101', null"
                                 << "concat_ws('|', ts, t, quote(c), bt + 0, quote(e))";
    }
    void anEditorLeftAsItOpenedWritesNothing()
    {
        QFETCH(QString, backend);
        QFETCH(QString, columns);
        QFETCH(QString, values);
        QFETCH(QString, asText);
        ScriptedPrompts prompts; // no box expected
        SqlFormFixture f(backend);
        modalBoxes(prompts, f);
        const QString t = f.createTable("gridkeep", QStringLiteral("id integer primary key, ") + columns);
        f.exec(QStringLiteral("insert into %1 values (1, %2), (2, %2)").arg(t, values));
        const QString read = QStringLiteral("select %1 from %2 where id = 1").arg(asText, t);
        const QString before = f.scalar(read).toString();
        f.run(QStringLiteral("select * from %1 order by id").arg(t));
        f.form->activateWindow();
        f.grid()->setFocus();
        QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
        GridUser u{f};
        for (int column = 1; column < f.ds()->FieldCount(); ++column) {
            u.click(0, column);
            u.key(Qt::Key_F2);
            QVERIFY2(QApplication::focusWidget() != f.grid(), qPrintable(f.ds()->Field(column).name));
            u.key(Qt::Key_Return);
            u.click(1, column);
            QCOMPARE(f.ds()->State(), TDataSetState::dsBrowse);
            QVERIFY2(f.scalar(read).toString() == before,
                     qPrintable(f.ds()->Field(column).name + u' ' + f.scalar(read).toString()));
        }
    }

    // A floating-point cell is edited as text showing every digit: what is
    // typed (more than two decimals, an exponent) is what is stored.
    void aTypedNumberKeepsAllItsDigits_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::newRow("SQLite") << "SQLite";
        QTest::newRow("PostgreSQL") << "PostgreSQL";
    }
    void aTypedNumberKeepsAllItsDigits()
    {
        QFETCH(QString, backend);
        ScriptedPrompts prompts; // no box expected
        SqlFormFixture f(backend);
        modalBoxes(prompts, f);
        const QString type = backend == u"SQLite" ? QStringLiteral("real") : QStringLiteral("double precision");
        const QString t = f.createTable("griddouble", QStringLiteral("id integer primary key, f ") + type);
        f.exec(QStringLiteral("insert into %1 values (1, 0.123456789), (2, 0)").arg(t));
        f.run(QStringLiteral("select * from %1 order by id").arg(t));
        f.form->activateWindow();
        f.grid()->setFocus();
        QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
        GridUser u{f};
        const struct {
            const char *typed;
            double stored;
            const char *shownAfter; // in the editor opened next
        } cases[] = {{"0.125", 0.125, "0.125"},
                     {"1e300", 1e300, "1e+300"},
                     {"-1.5e-7", -1.5e-7, "-1.5e-07"},
                     {"0.1", 0.1, "0.1"}};
        QString shown = QStringLiteral("0.123456789");
        for (const auto &c : cases) {
            u.click(0, 1);
            u.key(Qt::Key_F2);
            QVERIFY(u.editor());
            QCOMPARE(u.editor()->text(), shown);
            u.key(Qt::Key_A, Qt::ControlModifier);
            u.type(QString::fromLatin1(c.typed));
            u.key(Qt::Key_Return);
            u.click(1, 1);
            QCOMPARE(f.scalar(QStringLiteral("select f from %1 where id = 1").arg(t)).toDouble(), c.stored);
            shown = QString::fromLatin1(c.shownAfter);
        }
    }

    // A table keyed by a text column is edited like any other: a typed
    // note is stored on its own row only.
    void aTextKeyedRowTakesATypedValue_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::newRow("SQLite") << "SQLite";
        QTest::newRow("PostgreSQL") << "PostgreSQL";
    }
    void aTextKeyedRowTakesATypedValue()
    {
        QFETCH(QString, backend);
        ScriptedPrompts prompts; // no box expected
        SqlFormFixture f(backend);
        modalBoxes(prompts, f);
        const QString t = f.createTable("gridtextkey", QStringLiteral("code text primary key, note varchar(20)"));
        f.exec(QStringLiteral("insert into %1 values ('a', 'one'), ('b', 'two'), ('c', 'three')").arg(t));
        f.run(QStringLiteral("select * from %1 order by code").arg(t));
        f.form->activateWindow();
        f.grid()->setFocus();
        QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
        QVERIFY2(f.ds()->CanModify(), qPrintable(f.ds()->ReadOnlyReason()));
        GridUser u{f};
        u.click(1, 1);
        u.key(Qt::Key_F2);
        QVERIFY(u.editor());
        u.key(Qt::Key_A, Qt::ControlModifier);
        u.type(QStringLiteral("zwei"));
        u.key(Qt::Key_Return);
        u.click(0, 1);
        QCOMPARE(f.scalar(QStringLiteral("select count(*) from %1 where note = 'zwei'").arg(t)).toInt(), 1);
        QCOMPARE(f.scalar(QStringLiteral("select note from %1 where code = 'b'").arg(t)).toString(),
                 QStringLiteral("zwei"));
        QCOMPARE(prompts->Calls.size(), 0);
    }

    // Times finer than milliseconds are edited as their full text: a
    // changed date or hour keeps the microseconds.
    void aTimeKeepsItsMicrosecondsWhenAPartIsChanged()
    {
        ScriptedPrompts prompts; // no box expected
        SqlFormFixture f(QStringLiteral("PostgreSQL"));
        modalBoxes(prompts, f);
        const QString t =
            f.createTable("gridmicro", QStringLiteral("id integer primary key, ts timestamp, tz timestamptz, t time"));
        f.exec(
            QStringLiteral("insert into %1 values (1, '2024-01-02 03:04:05.654321', '2024-01-02 03:04:05.654321+00', "
                           "'03:04:05.654321'), (2, null, null, null)")
                .arg(t));
        f.run(QStringLiteral("select * from %1 order by id").arg(t));
        f.form->activateWindow();
        f.grid()->setFocus();
        QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
        GridUser u{f};
        const struct {
            int column;
            int selected; // characters replaced from the start
            const char *typed;
            const char *check; // true once stored
        } cases[] = {{1, 10, "2025-03-04", "ts = '2025-03-04 03:04:05.654321'"},
                     {2, 10, "2024-03-02", "tz = '2024-03-02 03:04:05.654321+00'"},
                     {3, 2, "13", "t = '13:04:05.654321'"}};
        for (const auto &c : cases) {
            u.click(0, c.column);
            u.key(Qt::Key_F2);
            QVERIFY(u.editor());
            QVERIFY2(u.editor()->text().contains(QStringLiteral("05.654321")), qPrintable(u.editor()->text()));
            u.key(Qt::Key_Home);
            for (int i = 0; i < c.selected; ++i)
                u.key(Qt::Key_Right, Qt::ShiftModifier);
            u.type(QString::fromLatin1(c.typed));
            u.key(Qt::Key_Return);
            u.click(1, 0);
            QVERIFY2(f.scalar(QStringLiteral("select %1 from %2 where id = 1").arg(QString::fromLatin1(c.check), t))
                         .toBool(),
                     c.check);
        }
        QCOMPARE(f.scalar(QStringLiteral("select ts::text from %1 where id = 1").arg(t)).toString(),
                 QStringLiteral("2025-03-04 03:04:05.654321"));
        QCOMPARE(prompts->Calls.size(), 0);
    }

    // After a failed conversion or a refused post the grid and the record
    // are on one row, and "Edit record" never posts.
    void theGridStaysOnTheRecordsRowAndEditRecordNeverPosts()
    {
        ScriptedPrompts prompts;
        SqlFormFixture f(QStringLiteral("SQLite"));
        QStringList apart;
        modalBoxes(prompts, f, [&](const TPromptCall &call) {
            if (f.grid()->currentIndex().row() != f.ds()->CurrentRow())
                apart << call.text;
        });
        const QString t = pkTable(f);
        QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
        GridUser u{f};
        auto name = [&](int id) {
            return f.scalar(QStringLiteral("select name from %1 where id = %2").arg(t).arg(id)).toString();
        };

        // A refused post, then a click on another row's cell and "Edit record".
        u.click(1, 0);
        u.key(Qt::Key_F2);
        u.key(Qt::Key_A, Qt::ControlModifier);
        u.type(QStringLiteral("3"));
        prompts->Expect(TPromptKind::Error);
        u.click(0, 1);
        QVERIFY2(apart.isEmpty(), qPrintable(apart.join(u'\n')));
        QCOMPARE(f.ds()->CurrentRow(), 1);
        QVERIFY(u.together());
        QCOMPARE(f.grid()->currentIndex().column(), 0);
        u.click(1, 1);
        u.key(Qt::Key_F2);
        u.key(Qt::Key_A, Qt::ControlModifier);
        u.type(QStringLiteral("Z"));
        u.nav("nbEdit");
        QCOMPARE(f.ds()->CurrentRow(), 1);
        QVERIFY(u.together());
        QCOMPARE(name(1), QStringLiteral("one"));
        QCOMPARE(name(2), QStringLiteral("two"));
        QCOMPARE(name(3), QStringLiteral("three"));
        u.key(Qt::Key_Escape);
        QCOMPARE(f.ds()->State(), TDataSetState::dsBrowse);

        // A key that is no number: one box, and "Last record" is not run.
        u.click(1, 0);
        u.key(Qt::Key_F2);
        u.key(Qt::Key_A, Qt::ControlModifier);
        u.type(QStringLiteral("1-3NULL"));
        prompts->Expect(TPromptKind::Error);
        u.nav("nbLast");
        QCOMPARE(prompts->Calls.size(), 2);
        QCOMPARE(prompts->Last().text, QStringLiteral("'1-3NULL' is not a valid integer value"));
        QCOMPARE(f.ds()->CurrentRow(), 1);
        QVERIFY(u.together());
        // The text stays in its editor until dropped.
        QCOMPARE(u.editor()->text(), QStringLiteral("1-3NULL"));
        u.key(Qt::Key_Escape);
        u.nav("nbLast");
        QCOMPARE(f.ds()->CurrentRow(), 2);
        QVERIFY(u.together());

        // Another row's cell emptied, then "Edit record": nothing stored.
        u.click(1, 1);
        QVERIFY(u.together());
        u.key(Qt::Key_F2);
        u.key(Qt::Key_A, Qt::ControlModifier);
        u.key(Qt::Key_Delete);
        u.nav("nbEdit");
        QCOMPARE(f.ds()->State(), TDataSetState::dsEdit);
        QCOMPARE(f.ds()->CurrentRow(), 1);
        QVERIFY(u.together());
        QCOMPARE(f.cell(1, 1).data().toString(), QString());
        QCOMPARE(name(2), QStringLiteral("two"));
        u.nav("nbEdit");
        QCOMPARE(name(2), QStringLiteral("two"));
        u.key(Qt::Key_Escape);
        QCOMPARE(f.ds()->State(), TDataSetState::dsBrowse);
        QCOMPARE(prompts->Calls.size(), 2);
        QVERIFY2(apart.isEmpty(), qPrintable(apart.join(u'\n')));
    }

    // Running the text again or closing the window drops no changed row
    // unasked: "Save Changes?" Yes posts, No drops, Cancel keeps it all.
    void aChangedRowIsNotDroppedByRunOrClose()
    {
        ScriptedPrompts prompts;
        SqlFormFixture f(QStringLiteral("SQLite"));
        modalBoxes(prompts, f);
        const QString t = pkTable(f);
        QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
        GridUser u{f};
        auto name = [&](int id) {
            return f.scalar(QStringLiteral("select name from %1 where id = %2").arg(t).arg(id)).toString();
        };
        auto typeName = [&](int row, const QString &text) {
            u.click(row, 1);
            u.key(Qt::Key_F2);
            u.key(Qt::Key_A, Qt::ControlModifier);
            u.type(text);
        };
        auto run = [&] {
            QTest::keyClick(f.grid(), Qt::Key_F5);
            u.settle();
        };
        auto expectSave = [&](QMessageBox::StandardButton answer) {
            prompts->ExpectQuestion(answer);
            return prompts->Calls.size();
        };

        // Cancel: nothing runs, the typing (still in its editor) is in the row.
        typeName(0, QStringLiteral("Q"));
        qsizetype asked = expectSave(QMessageBox::Cancel);
        run();
        QCOMPARE(prompts->Calls.size(), asked + 1);
        QCOMPARE(prompts->Last().title, QStringLiteral("Save"));
        QCOMPARE(prompts->Last().text, QStringLiteral("Save Changes?"));
        QCOMPARE(prompts->Last().buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        QCOMPARE(f.ds()->State(), TDataSetState::dsEdit);
        QCOMPARE(f.cell(0, 1).data().toString(), QStringLiteral("Q"));
        QCOMPARE(name(1), QStringLiteral("one"));
        // No: the query runs again, nothing stored.
        expectSave(QMessageBox::No);
        run();
        QCOMPARE(f.ds()->State(), TDataSetState::dsBrowse);
        QCOMPARE(f.cell(0, 1).data().toString(), QStringLiteral("one"));
        QCOMPARE(name(1), QStringLiteral("one"));
        // Yes: stored, then run.
        typeName(0, QStringLiteral("Q"));
        expectSave(QMessageBox::Yes);
        run();
        QCOMPARE(name(1), QStringLiteral("Q"));
        QCOMPARE(f.cell(0, 1).data().toString(), QStringLiteral("Q"));
        // A row put in edit but not changed is not asked about.
        u.nav("nbEdit");
        run();
        QCOMPARE(f.ds()->State(), TDataSetState::dsBrowse);

        // Closing: Yes with a post the database refuses keeps the window and the row.
        u.click(1, 0);
        u.key(Qt::Key_F2);
        u.key(Qt::Key_A, Qt::ControlModifier);
        u.type(QStringLiteral("1"));
        expectSave(QMessageBox::Yes);
        prompts->Expect(TPromptKind::Error);
        QVERIFY(!f.form->close());
        QVERIFY(f.form->isVisible());
        QCOMPARE(f.ds()->State(), TDataSetState::dsEdit);
        QCOMPARE(f.cell(1, 0).data().toString(), QStringLiteral("1"));
        expectSave(QMessageBox::Cancel);
        QVERIFY(!f.form->close());
        QCOMPARE(f.ds()->State(), TDataSetState::dsEdit);
        expectSave(QMessageBox::No);
        QVERIFY(f.form->close());
        QVERIFY(!f.ds()->Active());
        QCOMPARE(f.scalar(QStringLiteral("select count(*) from %1").arg(t)).toInt(), 3);
        QCOMPARE(name(2), QStringLiteral("two"));
        QCOMPARE(prompts->Pending(), 0);
    }
};

QV_UI_TEST_MAIN(SqlGridRowsTest)
#include "sqlgridrows_test.moc"
