/*
 * Checks two form helpers. FindRequiredComponent finds a named object anywhere among a form's
 * descendants; when there is none, it throws an Exception naming the missing name and the form's
 * object name. SelectComboItem selects the item whose whole text equals the given text, ignoring
 * case, and otherwise leaves the selection as it is.
 */
#include "gui/UUIUtil.h"
#include "platform/Exceptions.h"

#include <QComboBox>
#include <QLineEdit>
#include <QWidget>
#include <QtTest>

class UIUtilTest : public QObject {
    Q_OBJECT
private slots:
    void findsOwnedComponentsAtAnyDepth()
    {
        QWidget form;
        form.setObjectName(QStringLiteral("TMysqlLogonForm"));
        auto *panel = new QWidget(&form);
        // Nested two levels down, inside a panel, so the search must look below direct children.
        auto *edit = new QLineEdit(panel);
        edit->setObjectName(QStringLiteral("edtServer"));
        QCOMPARE(FindRequiredComponent(&form, QStringLiteral("edtServer")), static_cast<QObject *>(edit));
        try {
            FindRequiredComponent(&form, QStringLiteral("edtPort"));
            QFAIL("no exception");
        } catch (const Exception &e) {
            QCOMPARE(e.message(), QStringLiteral("Can not find 'edtPort' in 'TMysqlLogonForm'"));
        }
    }

    void selectsTheWholeItemIgnoringCase()
    {
        QComboBox combo;
        combo.addItems({QStringLiteral("Sql Server"), QStringLiteral("SQLite"), QStringLiteral("Mysql")});
        combo.setCurrentIndex(0);
        SelectComboItem(&combo, QStringLiteral("sqlite"));
        QCOMPARE(combo.currentIndex(), 1);
        // "SQL" is only the start of two items, so index 1 stays selected.
        SelectComboItem(&combo, QStringLiteral("SQL")); // a part of an item is no match
        QCOMPARE(combo.currentIndex(), 1);
        SelectComboItem(&combo, QStringLiteral("MYSQL"));
        QCOMPARE(combo.currentIndex(), 2);
        // A null combo box must be accepted: the test passes only if this call returns.
        SelectComboItem(nullptr, QStringLiteral("x"));
    }
};

QTEST_MAIN(UIUtilTest)
#include "uiutil_test.moc"
