// What a screen reader tells of the dialogs: every input and button has a
// name, the one a user reads next to it.
#include "db/UDBObjectFactory.h"
#include "db/UTableCreator.h"
#include "support/UiTestMain.h"
#include "ui/UCreateTableDlg.h"
#include "ui/UExceptionReportDlg.h"
#include "ui/UNotifyUpdateDlg.h"
#include "ui/USqlMessageForm.h"
#include "ui/UWebBrowserForm.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <memory>

namespace {
// Inputs and buttons without an accessible name, by object name.
QStringList unnamed(QWidget *dialog)
{
    QStringList out;
    for (QWidget *w : dialog->findChildren<QWidget *>()) {
        // Only these widget kinds count as inputs; labels and all other widgets are never checked.
        const bool input = qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w)
                           || qobject_cast<QAbstractButton *>(w) || qobject_cast<QPlainTextEdit *>(w)
                           || qobject_cast<QTextEdit *>(w) || qobject_cast<QAbstractItemView *>(w);
        // The result lists object names, so widgets without one are skipped, as are Qt's own "qt_"
        // children.
        if (!input || w->objectName().isEmpty() || w->objectName().startsWith("qt_"))
            continue;
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
        // A widget with no accessible interface, or with a name of only whitespace, counts as
        // unnamed.
        if (!a || a->text(QAccessible::Name).trimmed().isEmpty())
            out << w->objectName();
    }
    return out;
}
}

class DialogNamesTest : public QObject {
    Q_OBJECT
private slots:
    // Tests the checker itself: a bare line edit must be reported, or an empty result in the next
    // test would prove nothing.
    void anUnlabelledInputIsFound()
    {
        QDialog d;
        auto *edit = new QLineEdit(&d);
        edit->setObjectName("edtBare");
        d.show();
        QCOMPARE(unnamed(&d), QStringList{"edtBare"});
    }

    void everyInputHasAName()
    {
        // The create-table dialog gets a PostgreSQL table creator before it is shown; the other
        // dialogs are checked without setup.
        std::unique_ptr<TTableCreator> creator(TDBObjectFactory::CreateTableCreator("PostgreSQL"));
        TCreateTableDlg create;
        create.SetTableCreator(creator.get());
        TSqlMessageForm message;
        TExceptionReportDlg report;
        TNotifyUpdateDlg notice;
        TWebBrowserForm browser;
        for (QWidget *dialog : std::initializer_list<QWidget *>{&create, &message, &report, &notice, &browser}) {
            dialog->show();
            // The failure message names the dialog and lists its unnamed inputs.
            QVERIFY2(unnamed(dialog).isEmpty(), qPrintable(dialog->objectName() + ": " + unnamed(dialog).join(", ")));
        }
        // The labels' buddies give the inputs of the create-table dialog their names.
        QCOMPARE(QAccessible::queryAccessibleInterface(create.edtTableName)->text(QAccessible::Name),
                 QStringLiteral("Table Name"));
    }
};

QV_UI_TEST_MAIN(DialogNamesTest)
#include "dialognames_test.moc"
