#pragma once
// Driving the Xml view in the field editor as a user does: the window
// active, a cell typed over, the view's page, the rows a tree shows.
#include "ui/fieldeditor/UCommonFieldEditForm.h"
#include "ui/fieldeditor/UDBViewFormSelector.h"
#include "ui/fieldeditor/UFieldEditor.h"
#include "ui/fieldeditor/UXmlDBViewForm.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QtTest>

// The window active, as a user's is: focus moves only then.
inline void activate(QWidget *w)
{
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
}
// F2 on the cell, the text typed over its content, Enter.
inline void typeInto(QAbstractItemView *view, const QModelIndex &cell, const QString &text)
{
    view->setFocus(Qt::OtherFocusReason);
    view->setCurrentIndex(cell);
    QTest::keyClick(view, Qt::Key_F2);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    for (const QChar c : text) // as a keyboard that has the key sends it
        QTest::sendKeyEvent(QTest::Click, editor, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
}
inline TXmlDBViewForm *xmlPage(TFieldEditor &editor, TCommonFieldEditForm *w)
{
    w->pgcData->setCurrentIndex(editor.Selector()->IndexOfFormClass(ViewClass::Xml));
    return qobject_cast<TXmlDBViewForm *>(editor.Selector()->GetActiveForm());
}
inline QStringList rows(const QAbstractItemModel *m, const QModelIndex &parent = {})
{
    QStringList out;
    for (int r = 0; r < m->rowCount(parent); ++r)
        out << m->index(r, 0, parent).data().toString() + '=' + m->index(r, 1, parent).data().toString();
    return out;
}
