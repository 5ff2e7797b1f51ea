// What a screen reader tells of the dialogs: every input and button has a
// name, the one a user reads next to it.
#include "db/UDBObjectFactory.h"
#include "db/UTableCreator.h"
#include "support/AccessibleNames.h"
#include "support/UiTestMain.h"
#include "ui/dialogs/UExceptionReportDlg.h"
#include "ui/dialogs/UNotifyUpdateDlg.h"
#include "ui/dialogs/UWebBrowserForm.h"
#include "ui/mainwindow/UCreateTableDlg.h"
#include "ui/mainwindow/USqlMessageForm.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <memory>

class DialogNamesTest : public QObject {
    Q_OBJECT
private slots:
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
        std::unique_ptr<TTableCreator> creator(TDBObjectFactory::CreateTableCreator("PostgreSQL"));
        TCreateTableDlg create;
        create.SetTableCreator(creator.get());
        TSqlMessageForm message;
        TExceptionReportDlg report;
        TNotifyUpdateDlg notice;
        TWebBrowserForm browser;
        for (QWidget *dialog : std::initializer_list<QWidget *>{&create, &message, &report, &notice, &browser}) {
            dialog->show();
            QVERIFY2(unnamed(dialog).isEmpty(), qPrintable(dialog->objectName() + ": " + unnamed(dialog).join(", ")));
        }
        // The labels' buddies give the inputs of the create-table dialog their names.
        QCOMPARE(QAccessible::queryAccessibleInterface(create.edtTableName)->text(QAccessible::Name),
                 QStringLiteral("Table Name"));
    }
};

QV_UI_TEST_MAIN(DialogNamesTest)
#include "dialognames_test.moc"
