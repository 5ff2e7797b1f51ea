// Leaving a row of the SQL window's grid stores only what the user typed and
// let go: a value that does not convert stops the move that would store the
// rest of the row, a new row never typed into goes again, and a click on a
// column header moves no record. Each case is checked on a connection of
// its own.
#include "support/SqlGridUser.h"
#include "support/UiTestMain.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>

namespace {

// Ten rows under keys 1..10, all of their columns editable.
QString tenRows(SqlFormFixture &f)
{
    const QString t = createPkTable(f, QStringLiteral("gridleave"));
    showTenRows(f, t);
    f.form->activateWindow();
    f.grid()->setFocus();
    return t;
}

// What the table holds, one "id:name:qty" a row.
QStringList stored(SqlFormFixture &f, const QString &t)
{
    QSqlQuery q(f.check->db);
    if (!q.exec(QStringLiteral("select id, name, qty from %1 order by id").arg(t)))
        qFatal("%s", qPrintable(q.lastError().text()));
    QStringList rows;
    while (q.next())
        rows << QStringLiteral("%1:%2:%3")
                    .arg(q.value(0).toString(), q.isNull(1) ? QString() : q.value(1).toString(),
                         q.isNull(2) ? QString() : q.value(2).toString());
    return rows;
}

struct Move {
    const char *name;
    std::function<void(GridUser &)> act;
};

void clickRowHeader(GridUser &u, int row)
{
    QHeaderView *rows = u.f.grid()->verticalHeader();
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                      QPoint(rows->width() / 2, rows->sectionViewportPosition(row) + 4));
    u.settle();
}

void clickColumnHeader(GridUser &u, int column)
{
    QHeaderView *columns = u.f.grid()->horizontalHeader();
    QTest::mouseClick(columns->viewport(), Qt::LeftButton, {},
                      QPoint(columns->sectionViewportPosition(column) + 6, columns->height() / 2));
    u.settle();
}

// The moves a user makes off a row; each leaves row 4 for another one.
QList<Move> movesOffTheRow()
{
    return {
        {"Down", [](GridUser &u) { u.key(Qt::Key_Down); }},
        {"Up", [](GridUser &u) { u.key(Qt::Key_Up); }},
        {"PgDn", [](GridUser &u) { u.key(Qt::Key_PageDown); }},
        {"PgUp", [](GridUser &u) { u.key(Qt::Key_PageUp); }},
        {"Ctrl+Home", [](GridUser &u) { u.key(Qt::Key_Home, Qt::ControlModifier); }},
        {"Ctrl+End", [](GridUser &u) { u.key(Qt::Key_End, Qt::ControlModifier); }},
        {"click on another row", [](GridUser &u) { u.click(7, 3); }},
        {"double-click on another row", [](GridUser &u) { u.doubleClick(2, 2); }},
        {"click on another row's header", [](GridUser &u) { clickRowHeader(u, 1); }},
        {"Next record", [](GridUser &u) { u.nav("nbNext"); }},
        {"Prior record", [](GridUser &u) { u.nav("nbPrior"); }},
        {"Last record", [](GridUser &u) { u.nav("nbLast"); }},
    };
}

} // namespace

class SqlGridLeaveTest : public QObject {
    Q_OBJECT

    static void backends()
    {
        QTest::addColumn<QString>("backend");
        QTest::newRow("SQLite") << "SQLite";
        QTest::newRow("PostgreSQL") << "PostgreSQL";
    }

private slots:
    // One value typed and handed to the row, the next one no number: a move
    // shows why once and stops. The row stays in edit with the first value,
    // the second is still in its editor, which keeps the focus, nothing is
    // stored, and Escape takes it all back. Also where the window is active
    // again only a while after the box (no window manager).
    void aValueThatDoesNotConvertStopsTheMove_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("activatedLater");
        for (const char *backend : {"SQLite", "PostgreSQL"}) {
            QTest::addRow("%s", backend) << backend << false;
            QTest::addRow("%s, no window manager", backend) << backend << true;
        }
    }
    void aValueThatDoesNotConvertStopsTheMove()
    {
        QFETCH(QString, backend);
        QFETCH(bool, activatedLater);
        ScriptedPrompts prompts;
        SqlFormFixture f(backend);
        QStringList apart; // boxes shown while the grid was on another row than the record
        modalBoxes(
            prompts, f,
            [&](const TPromptCall &call) {
                if (f.grid()->currentIndex().row() != f.ds()->CurrentRow())
                    apart << call.text;
            },
            activatedLater ? TBoxClose::ActivatedLater : TBoxClose::FocusBack);
        const QString t = tenRows(f);
        QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
        const QStringList before = stored(f, t);
        GridUser u{f};
        for (const Move &move : movesOffTheRow()) {
            u.click(4, 1);
            u.key(Qt::Key_F2);
            u.key(Qt::Key_A, Qt::ControlModifier);
            u.type(QStringLiteral("A10"));
            u.key(Qt::Key_Tab);
            QVERIFY2(u.editor() && f.grid()->currentIndex() == f.cell(4, 2), move.name);
            u.key(Qt::Key_A, Qt::ControlModifier);
            u.type(QStringLiteral("abc"));

            const qsizetype boxes = prompts->Calls.size();
            prompts->Expect(TPromptKind::Error);
            move.act(u);
            QTRY_VERIFY2(f.form->isActiveWindow(), move.name);
            u.settle();
            QVERIFY2(prompts->Calls.size() == boxes + 1,
                     qPrintable(QStringLiteral("%1: %2 boxes").arg(move.name).arg(prompts->Calls.size() - boxes)));
            QCOMPARE(prompts->Last().text, QStringLiteral("'abc' is not a valid integer value"));
            QVERIFY2(f.ds()->CurrentRow() == 4 && u.together(), move.name);
            QVERIFY2(f.ds()->State() == TDataSetState::dsEdit, move.name);
            QVERIFY2(f.cell(4, 1).data().toString() == QStringLiteral("A10"), move.name);
            QVERIFY2(u.editor() && u.editor()->text() == QStringLiteral("abc"), move.name);
            QVERIFY2(QApplication::focusWidget() == u.editor(), move.name);
            QVERIFY2(stored(f, t) == before,
                     qPrintable(QStringLiteral("%1: %2").arg(move.name, stored(f, t).join(u' '))));

            // Escape drops the editor's text, Escape again the row's change.
            u.key(Qt::Key_Escape);
            QVERIFY2(!u.editor(), move.name);
            QVERIFY2(f.ds()->State() == TDataSetState::dsEdit, move.name);
            u.key(Qt::Key_Escape);
            QVERIFY2(f.ds()->State() == TDataSetState::dsBrowse, move.name);
            QVERIFY2(f.cell(4, 1).data().toString() == QStringLiteral("n5"), move.name);
        }
        QVERIFY2(apart.isEmpty(), qPrintable(apart.join(u'\n')));
        QCOMPARE(stored(f, t), before);

        // Mended, the same move goes ahead and stores both.
        u.click(4, 1);
        u.key(Qt::Key_F2);
        u.key(Qt::Key_A, Qt::ControlModifier);
        u.type(QStringLiteral("A10"));
        u.key(Qt::Key_Tab);
        u.key(Qt::Key_A, Qt::ControlModifier);
        u.type(QStringLiteral("42"));
        u.key(Qt::Key_Down);
        QCOMPARE(f.ds()->CurrentRow(), 5);
        QVERIFY(u.together());
        QCOMPARE(stored(f, t).at(4), QStringLiteral("5:A10:42"));
    }

    // The keys that end a cell's editing in place (Return and keypad Enter
    // also post the row) on a value that does not convert: the box once, the
    // text stays in its editor with the focus, and nothing of the row is
    // stored, on a row of the table as on a new one. Mended, Return stores
    // the whole row.
    void aKeyEndingTheCellOnAValueThatDoesNotConvertStoresNothing_data() { backends(); }
    void aKeyEndingTheCellOnAValueThatDoesNotConvertStoresNothing()
    {
        QFETCH(QString, backend);
        ScriptedPrompts prompts;
        SqlFormFixture f(backend);
        modalBoxes(prompts, f);
        const QString t = tenRows(f);
        QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
        QStringList expected = stored(f, t);
        GridUser u{f};
        const struct {
            const char *name;
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            bool newRow;
        } cases[] = {
            {"Return", Qt::Key_Return, Qt::NoModifier, false},
            {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, false},
            {"Tab", Qt::Key_Tab, Qt::NoModifier, false},
            {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, false},
            {"Return on a new row", Qt::Key_Return, Qt::NoModifier, true},
            {"keypad Enter on a new row", Qt::Key_Enter, Qt::KeypadModifier, true},
        };
        int row = 1;
        int newId = 11;
        for (const auto &c : cases) {
            const QString name = QStringLiteral("A%1").arg(row);
            u.click(row, 1);
            if (c.newRow) {
                u.nav("nbInsert");
                u.click(row, 0);
                u.key(Qt::Key_F2);
                u.type(QString::number(newId));
                u.key(Qt::Key_Tab);
            } else {
                u.key(Qt::Key_F2);
            }
            u.key(Qt::Key_A, Qt::ControlModifier);
            u.type(name);
            u.key(Qt::Key_Tab);
            QVERIFY2(u.editor() && f.grid()->currentIndex() == f.cell(row, 2), c.name);
            u.key(Qt::Key_A, Qt::ControlModifier);
            u.type(QStringLiteral("abc"));

            const qsizetype boxes = prompts->Calls.size();
            prompts->Expect(TPromptKind::Error);
            u.key(c.key, c.modifiers);
            QVERIFY2(prompts->Calls.size() == boxes + 1,
                     qPrintable(QStringLiteral("%1: %2 boxes").arg(c.name).arg(prompts->Calls.size() - boxes)));
            QCOMPARE(prompts->Last().text, QStringLiteral("'abc' is not a valid integer value"));
            QVERIFY2(stored(f, t) == expected,
                     qPrintable(QStringLiteral("%1: %2").arg(c.name, stored(f, t).join(u' '))));
            QVERIFY2(f.ds()->State() == (c.newRow ? TDataSetState::dsInsert : TDataSetState::dsEdit), c.name);
            QVERIFY2(f.ds()->CurrentRow() == row && u.together(), c.name);
            QVERIFY2(f.grid()->currentIndex() == f.cell(row, 2), c.name);
            QVERIFY2(f.cell(row, 1).data().toString() == name, c.name);
            QVERIFY2(u.editor() && u.editor()->text() == QStringLiteral("abc"), c.name);
            QVERIFY2(QApplication::focusWidget() == u.editor(), c.name);

            // Mended, Return stores the row.
            u.key(Qt::Key_A, Qt::ControlModifier);
            u.type(QStringLiteral("42"));
            u.key(Qt::Key_Return);
            QVERIFY2(f.ds()->State() == TDataSetState::dsBrowse, c.name);
            const QString id = c.newRow ? QString::number(newId++) : QString::number(row + 1);
            if (c.newRow)
                expected << QStringLiteral("%1:%2:42").arg(id, name);
            else
                expected[row] = QStringLiteral("%1:%2:42").arg(id, name);
            QVERIFY2(stored(f, t) == expected,
                     qPrintable(QStringLiteral("%1: %2").arg(c.name, stored(f, t).join(u' '))));
            ++row;
        }
    }

    // A row inserted and left untouched goes again when the grid moves off
    // it, and the grid lands on the row the move aimed at; "Post edit"
    // stores it as asked.
    void aNewRowNeverTypedIntoIsNotStored_data() { backends(); }
    void aNewRowNeverTypedIntoIsNotStored()
    {
        QFETCH(QString, backend);
        ScriptedPrompts prompts; // no box expected
        SqlFormFixture f(backend);
        modalBoxes(prompts, f);
        const QString t = tenRows(f);
        QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
        const QStringList before = stored(f, t);
        GridUser u{f};
        auto currentId = [&] { return f.cell(f.ds()->CurrentRow(), 0).data().toInt(); };
        const struct {
            const char *name;
            std::function<void()> act;
            int landsOn; // the key of the row the grid ends on
        } moves[] = {
            {"Down", [&] { u.key(Qt::Key_Down); }, 5},
            {"Up", [&] { u.key(Qt::Key_Up); }, 4},
            {"Next record", [&] { u.nav("nbNext"); }, 5},
            {"Prior record", [&] { u.nav("nbPrior"); }, 4},
            {"Last record", [&] { u.nav("nbLast"); }, 10},
            {"First record", [&] { u.nav("nbFirst"); }, 1},
            {"click on a row below", [&] { u.click(7, 1); }, 7},
            {"click on a row above", [&] { u.click(1, 1); }, 2},
            {"Ctrl+Home", [&] { u.key(Qt::Key_Home, Qt::ControlModifier); }, 1},
        };
        for (const auto &m : moves) {
            u.click(4, 1);
            u.nav("nbInsert");
            QVERIFY2(f.ds()->State() == TDataSetState::dsInsert && f.ds()->CurrentRow() == 4, m.name);
            QVERIFY2(f.form->GridModel->rowCount() == 11, m.name);
            m.act();
            QVERIFY2(f.ds()->State() == TDataSetState::dsBrowse, m.name);
            QVERIFY2(f.form->GridModel->rowCount() == 10, m.name);
            QVERIFY2(u.together(), m.name);
            QVERIFY2(currentId() == m.landsOn, qPrintable(QStringLiteral("%1: on %2").arg(m.name).arg(currentId())));
            QVERIFY2(stored(f, t) == before, qPrintable(QStringLiteral("%1: %2").arg(m.name, stored(f, t).join(u' '))));
        }

        // A value typed into the new row is stored by the move.
        u.click(4, 1);
        u.nav("nbInsert");
        u.click(4, 0);
        u.key(Qt::Key_F2);
        u.type(QStringLiteral("11"));
        u.key(Qt::Key_Return);
        u.key(Qt::Key_Down);
        QCOMPARE(f.ds()->State(), TDataSetState::dsBrowse);
        QCOMPARE(stored(f, t).size(), 11);
        QCOMPARE(stored(f, t).last(), QStringLiteral("11::"));

        // "Post edit" stores the row as it is (where the table gives it a key).
        if (backend != u"SQLite")
            return;
        u.nav("nbInsert");
        u.nav("nbPost");
        QCOMPARE(f.ds()->State(), TDataSetState::dsBrowse);
        QCOMPARE(stored(f, t).size(), 12);
    }

    // A click on a column header chooses the column on the row the record
    // is on: nothing is posted, no box, the row stays in edit.
    void aColumnHeaderClickMovesNoRecord_data() { backends(); }
    void aColumnHeaderClickMovesNoRecord()
    {
        QFETCH(QString, backend);
        ScriptedPrompts prompts; // no box expected
        SqlFormFixture f(backend);
        modalBoxes(prompts, f);
        const QString t = tenRows(f);
        QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
        const QStringList before = stored(f, t);
        GridUser u{f};

        // With the typed text handed to the row, and with it still in its editor.
        for (const bool inEditor : {false, true}) {
            u.click(4, 1);
            u.key(Qt::Key_F2);
            u.key(Qt::Key_A, Qt::ControlModifier);
            u.type(QStringLiteral("typed"));
            if (!inEditor)
                u.nav("nbEdit");
            clickColumnHeader(u, 3);
            QCOMPARE(f.ds()->State(), TDataSetState::dsEdit);
            QCOMPARE(f.ds()->CurrentRow(), 4);
            QCOMPARE(f.grid()->currentIndex(), f.cell(4, 3));
            QVERIFY(f.grid()->selectionModel()->isColumnSelected(3, QModelIndex()));
            QCOMPARE(f.cell(4, 1).data().toString(), QStringLiteral("typed"));
            QCOMPARE(stored(f, t), before);
            u.key(Qt::Key_Escape);
            QCOMPARE(f.ds()->State(), TDataSetState::dsBrowse);
        }

        // Scrolled down, with no row in edit: the record stays where it was.
        u.click(8, 1);
        f.grid()->verticalScrollBar()->setValue(f.grid()->verticalScrollBar()->maximum());
        u.settle();
        clickColumnHeader(u, 2);
        QCOMPARE(f.ds()->CurrentRow(), 8);
        QCOMPARE(f.grid()->currentIndex(), f.cell(8, 2));
        QCOMPARE(prompts->Calls.size(), 0);
    }
};

QV_UI_TEST_MAIN(SqlGridLeaveTest)
#include "sqlgridleave_test.moc"
