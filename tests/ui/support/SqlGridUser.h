#pragma once
// A user at the SQL window's grid: real clicks on cells, headers and
// navigator buttons, keys to whatever has the focus, and message boxes that
// take the focus while they are up as modal boxes do.
#include "support/SqlFormFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <functional>

// Drives the window as a user does: clicks on cells and navigator buttons,
// keys to whatever has the focus.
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
    // Press, release, the double-click's press, release.
    void doubleClick(int row, int column) const
    {
        const QPoint at = f.grid()->visualRect(f.cell(row, column)).center();
        QTest::mouseClick(f.grid()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(f.grid()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(f.grid()->viewport(), Qt::LeftButton, {}, at);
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

// The grid's table of the walks and leave tests: pk(id integer primary key,
// name, qty integer, note).
inline QString createPkTable(SqlFormFixture &f, const QString &stem)
{
    return f.createTable(stem,
                         QStringLiteral("id integer primary key, name varchar(20), qty integer, note varchar(20)"));
}

// Its rows (n, 'n<n>', n, 'x') under keys 1..10, shown in the grid.
inline void showTenRows(SqlFormFixture &f, const QString &table)
{
    QStringList rows;
    for (int id = 1; id <= 10; ++id)
        rows << QStringLiteral("(%1, 'n%1', %1, 'x')").arg(id);
    f.exec(QStringLiteral("insert into %1 values %2").arg(table, rows.join(u',')));
    f.run(QStringLiteral("select * from %1 order by id").arg(table));
}

// How the window that had the focus gets it back when a box closes.
enum class TBoxClose {
    FocusBack, // at once, as a window manager gives it back
    // Only after the events queued meanwhile have run, as on a display
    // without a window manager: the window is inactive till then.
    ActivatedLater
};

// Boxes behave as modal boxes do: while one is up it has the focus and
// the event loop runs; closing it gives the focus back. seen runs first.
inline void modalBoxes(ScriptedPrompts &prompts, SqlFormFixture &f,
                       const std::function<void(const TPromptCall &)> &seen = {},
                       TBoxClose close = TBoxClose::FocusBack)
{
    prompts->OnCall = [&f, seen, close](const TPromptCall &call) {
        if (seen)
            seen(call);
        QPointer<QWidget> back = QApplication::focusWidget();
        QLineEdit box;
        box.show();
        box.activateWindow();
        box.setFocus();
        QCoreApplication::processEvents();
        box.hide();
        if (close == TBoxClose::ActivatedLater) {
            QPointer<QWidget> form = f.form.get();
            QTimer::singleShot(30, form, [form] { form->activateWindow(); });
            return;
        }
        f.form->activateWindow();
        if (back)
            back->setFocus();
        QCoreApplication::processEvents();
    };
}
