// Editing rows of the SQL window's grid with real clicks and key presses:
// Escape cancels a row, a failed post is shown once per user action, and
// the grid's current row is always the data set's row.
#include "support/SqlFormFixture.h"
#include "support/UiTestMain.h"

#include <QApplication>
#include <QLineEdit>
#include <QToolBar>

namespace {

// Drives the window as a user does and answers boxes as a modal box does:
// the event loop runs while it is up.
struct GridUser {
    SqlFormFixture &f;

    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void click(int row, int column) const
    {
        const QRect r = f.grid()->visualRect(f.cell(row, column));
        QTest::mouseClick(f.grid()->viewport(), Qt::LeftButton, {}, r.center());
        settle();
    }
    void nav(const char *name) const
    {
        auto *action = f.form->dbnvgr1->findChild<QAction *>(QString::fromLatin1(name));
        QTest::mouseClick(f.form->dbnvgr1->widgetForAction(action), Qt::LeftButton);
        settle();
    }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        QWidget *target = QApplication::focusWidget();
        QTest::keyClick(target ? target : f.grid(), key, modifiers);
        settle();
    }
    void type(const QString &text) const
    {
        QTest::keyClicks(QApplication::focusWidget(), text);
        settle();
    }
    QLineEdit *editor() const
    {
        for (QLineEdit *e : f.grid()->findChildren<QLineEdit *>())
            if (e->isVisible())
                return e;
        return nullptr;
    }
    // Grid and data set on the same row.
    bool together() const { return f.grid()->currentIndex().row() == f.ds()->CurrentRow(); }
};

} // namespace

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
    static void modalBoxes(ScriptedPrompts &prompts)
    {
        prompts->OnCall = [](const TPromptCall &) { QCoreApplication::processEvents(); };
    }

private slots:
    // As in any data grid: Escape with no cell editor open cancels the row's
    // changes; Escape in an open editor drops that editor's text only.
    void escapeCancelsTheRowsChanges()
    {
        ScriptedPrompts prompts; // no box expected
        modalBoxes(prompts);
        SqlFormFixture f(QStringLiteral("SQLite"));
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
};

QV_UI_TEST_MAIN(SqlGridRowsTest)
#include "sqlgridrows_test.moc"
