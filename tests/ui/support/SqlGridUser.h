#pragma once
// A user at the SQL window's grid: real clicks on cells, headers and
// navigator buttons, keys to whatever has the focus, and message boxes that
// take the focus while they are up as modal boxes do.
#include "support/SqlFormFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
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

// Boxes behave as modal boxes do: while one is up it has the focus and
// the event loop runs; closing it gives the focus back. seen runs first.
inline void modalBoxes(ScriptedPrompts &prompts, SqlFormFixture &f,
                       const std::function<void(const TPromptCall &)> &seen = {})
{
    prompts->OnCall = [&f, seen](const TPromptCall &call) {
        if (seen)
            seen(call);
        QPointer<QWidget> back = QApplication::focusWidget();
        QLineEdit box;
        box.show();
        box.activateWindow();
        box.setFocus();
        QCoreApplication::processEvents();
        box.hide();
        f.form->activateWindow();
        if (back)
            back->setFocus();
        QCoreApplication::processEvents();
    };
}
