// Find, Find Next and Replace on a plain-text memo through the dialogs and
// the shortcuts (Ctrl+F, F3), with the not-found message.
#include "gui/UTextSearch.h"
#include "support/ScriptedPrompts.h"
#include "support/UiTestMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

struct Memo {
    QWidget window;
    QPlainTextEdit *memo;
    TTextSearchActions *actions;
    explicit Memo(const QString &text)
    {
        memo = new QPlainTextEdit(text, &window);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(memo);
        actions = new TTextSearchActions(memo, &window);
        window.show();
        activate();
    }
    void activate()
    {
        QApplication::setActiveWindow(&window);
        memo->setFocus();
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }
    QString selected() const { return memo->textCursor().selectedText(); }
    int at() const { return memo->textCursor().selectionStart(); }
};

} // namespace

class TextSearchTest : public QObject {
    Q_OBJECT
private slots:
    void ctrlFOpensFindAndF3Repeats()
    {
        ScriptedPrompts prompts;
        Memo m(QStringLiteral("one Two two\ntwo"));
        QTest::keyClick(m.memo, Qt::Key_F, Qt::ControlModifier);
        TTextFindDialog *dialog = m.actions->FindDialog();
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->btnFindNext->isEnabled());
        dialog->edtFindWhat->setText("two");
        dialog->btnFindNext->click();
        QCOMPARE(m.at(), 4); // case ignored: "Two"
        dialog->close();
        m.activate();
        QTest::keyClick(m.memo, Qt::Key_F3);
        QCOMPARE(m.at(), 8);
        QTest::keyClick(m.memo, Qt::Key_F3);
        QCOMPARE(m.at(), 12);
        prompts->Expect(TPromptKind::Information);
        QTest::keyClick(m.memo, Qt::Key_F3);
        QCOMPARE(prompts->Last().text, QStringLiteral("Text not found: \"two\""));
        QCOMPARE(prompts->Last().title, QStringLiteral("Quorvane"));
        QCOMPARE(m.at(), 12); // the last match stays selected
    }

    void findOptions_data()
    {
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<bool>("wholeWord");
        QTest::addColumn<bool>("up");
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("expected"); // -1: not found
        // "cat Cat concat cat"
        QTest::newRow("plain") << false << false << false << 0 << 0;
        QTest::newRow("match case skips Cat") << true << false << false << 1 << 11;
        QTest::newRow("whole word skips concat") << false << true << false << 5 << 15;
        QTest::newRow("up from the end") << false << false << true << 18 << 15;
        QTest::newRow("case and past the last") << true << true << false << 16 << -1;
    }
    void findOptions()
    {
        QFETCH(bool, matchCase);
        QFETCH(bool, wholeWord);
        QFETCH(bool, up);
        QFETCH(int, caret);
        QFETCH(int, expected);
        ScriptedPrompts prompts;
        Memo m(QStringLiteral("cat Cat concat cat"));
        QTextCursor c = m.memo->textCursor();
        c.setPosition(caret);
        m.memo->setTextCursor(c);
        TTextFindDialog *dialog = m.actions->FindDialog();
        dialog->edtFindWhat->setText("cat");
        dialog->chkMatchCase->setChecked(matchCase);
        dialog->chkWholeWord->setChecked(wholeWord);
        (up ? dialog->rbUp : dialog->rbDown)->setChecked(true);
        if (expected < 0)
            prompts->Expect(TPromptKind::Information);
        dialog->btnFindNext->click();
        if (expected >= 0) {
            QCOMPARE(m.at(), expected);
            QCOMPARE(m.selected().toLower(), QStringLiteral("cat"));
        }
    }

    void f3BeforeAnyFindAsksWhatToFind()
    {
        ScriptedPrompts prompts;
        Memo m(QStringLiteral("abc"));
        QTest::keyClick(m.memo, Qt::Key_F3);
        QVERIFY(m.actions->FindDialog()->isVisible());
    }

    void replaceOneThenAllAsOneUndoStep()
    {
        ScriptedPrompts prompts;
        Memo m(QStringLiteral("a-b-c-d"));
        m.actions->SearchReplace1->trigger();
        TTextReplaceDialog *dialog = m.actions->ReplaceDialog();
        QVERIFY(dialog->isVisible());
        dialog->edtFindWhat->setText("-");
        dialog->edtReplaceWith->setText("+");
        dialog->btnFindNext->click();
        QCOMPARE(m.at(), 1);
        dialog->btnReplace->click(); // replaces the found one and moves on
        QCOMPARE(m.memo->toPlainText(), QStringLiteral("a+b-c-d"));
        QCOMPARE(m.at(), 3);
        dialog->edtReplaceWith->setText("--");
        dialog->btnReplaceAll->click(); // a replacement holding the text is not searched again
        QCOMPARE(m.memo->toPlainText(), QStringLiteral("a+b--c--d"));
        m.memo->undo();
        QCOMPARE(m.memo->toPlainText(), QStringLiteral("a+b-c-d"));
        prompts->Expect(TPromptKind::Information);
        QCOMPARE(m.actions->ReplaceAll("zz", "y", {}), 0);
        QCOMPARE(prompts->Last().text, QStringLiteral("Text not found: \"zz\""));
    }

    void readOnlyMemoIsNotChanged()
    {
        ScriptedPrompts prompts;
        Memo m(QStringLiteral("aaa"));
        m.memo->setReadOnly(true);
        QCOMPARE(m.actions->ReplaceAll("a", "b", {}), 0);
        QCOMPARE(m.memo->toPlainText(), QStringLiteral("aaa"));
    }

    void actionsCarryTheirNamesAndShortcuts()
    {
        Memo m{QString()};
        QCOMPARE(m.actions->SearchFind1->objectName(), QStringLiteral("SearchFind1"));
        QCOMPARE(m.actions->SearchFind1->text(), QStringLiteral("&Find..."));
        QCOMPARE(m.actions->SearchFind1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
        QCOMPARE(m.actions->SearchFindNext1->shortcut(), QKeySequence(Qt::Key_F3));
        QCOMPARE(m.actions->SearchFindNext1->statusTip(), QStringLiteral("Repeats the last find"));
        QCOMPARE(m.actions->SearchReplace1->shortcutContext(), Qt::WidgetWithChildrenShortcut);
    }
};

QV_UI_TEST_MAIN(TextSearchTest)
#include "textsearch_test.moc"
