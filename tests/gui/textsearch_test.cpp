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

    // Closing the memo's window closes the dialogs too: left open, Find
    // Next searched a window the user had closed.
    void dialogsCloseWithTheMemosWindow()
    {
        ScriptedPrompts prompts; // no box expected
        Memo m(QStringLiteral("one two"));
        QTest::keyClick(m.memo, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(m.actions->FindDialog()->isVisible());
        m.window.close();
        QVERIFY(!m.actions->FindDialog()->isVisible());

        m.window.show();
        m.activate();
        m.actions->SearchReplace1->trigger();
        QVERIFY(m.actions->ReplaceDialog()->isVisible());
        m.window.hide();
        QVERIFY(!m.actions->ReplaceDialog()->isVisible());
        QCOMPARE(prompts->Calls.size(), 0);
    }

    void findOptions_data()
    {
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<bool>("wholeWord");
        QTest::addColumn<bool>("up");
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("expected"); // -1: not found
        QTest::addColumn<bool>("shownPart");
        // "cat Cat concat cat"; the same through the search of a value shown in part.
        for (const bool part : {false, true}) {
            const char *const how = part ? "shown part" : "whole";
            QTest::addRow("plain, %s", how) << false << false << false << 0 << 0 << part;
            QTest::addRow("match case skips Cat, %s", how) << true << false << false << 1 << 11 << part;
            QTest::addRow("whole word skips concat, %s", how) << false << true << false << 5 << 15 << part;
            QTest::addRow("up from the end, %s", how) << false << false << true << 18 << 15 << part;
            QTest::addRow("up from a match, %s", how) << false << false << true << 15 << 11 << part;
            QTest::addRow("case and past the last, %s", how) << true << true << false << 16 << -1 << part;
        }
    }
    void findOptions()
    {
        QFETCH(bool, matchCase);
        QFETCH(bool, wholeWord);
        QFETCH(bool, up);
        QFETCH(int, caret);
        QFETCH(int, expected);
        QFETCH(bool, shownPart);
        ScriptedPrompts prompts;
        Memo m(QStringLiteral("cat Cat concat cat"));
        if (shownPart)
            m.actions->SetShownPart({{}, [](const QString &, QTextDocument::FindFlags) { return false; }});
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

    // A value shown with line breaks of the view's own (at 8 here) is
    // searched as stored: a match may straddle such a break, never a line
    // end of the value; a match past the shown part is named as such.
    void findSearchesTheValueAsStored_data()
    {
        QTest::addColumn<QString>("needle");
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("start"); // -1: not found, -2: found past the shown part
        QTest::addColumn<int>("end");
        const int up = QTextDocument::FindBackward;
        const int whole = QTextDocument::FindWholeWords;
        const int matchCase = QTextDocument::FindCaseSensitively;
        // "hello wo|rld again\nreal line past": "world" stands across the break.
        QTest::newRow("across the break") << "world" << 0 << 0 << 6 << 12;
        QTest::newRow("whole word across it") << "world" << whole << 0 << 6 << 12;
        QTest::newRow("up across it") << "World" << up << 22 << 6 << 12;
        QTest::newRow("ends at the break") << "hello wo" << matchCase << 0 << 0 << 8;
        QTest::newRow("starts after it") << "rld" << 0 << 0 << 9 << 12;
        QTest::newRow("next one after the caret") << "l" << 0 << 4 << 10 << 11;
        QTest::newRow("a line end of the value is one") << "againreal" << 0 << 0 << -1 << 0;
        QTest::newRow("case") << "WORLD" << matchCase << 0 << -1 << 0;
        QTest::newRow("past the shown part") << "past" << 0 << 0 << -2 << 0;
        QTest::newRow("not found up, never past") << "past" << up << 22 << -1 << 0;
    }
    void findSearchesTheValueAsStored()
    {
        QFETCH(QString, needle);
        QFETCH(int, flags);
        QFETCH(int, caret);
        QFETCH(int, start);
        QFETCH(int, end);
        ScriptedPrompts prompts;
        Memo m(QStringLiteral("hello wo\nrld again\nreal line"));
        m.memo->setReadOnly(true);
        TShownPart part;
        part.insertedBreaks = {8};
        part.foundPast = [](const QString &text, QTextDocument::FindFlags) { return text == QLatin1String("past"); };
        m.actions->SetShownPart(part);
        QTextCursor c = m.memo->textCursor();
        c.setPosition(caret);
        m.memo->setTextCursor(c);
        if (start < 0)
            prompts->Expect(TPromptKind::Information);
        const bool found = m.actions->FindNext(needle, QTextDocument::FindFlags(flags));
        QCOMPARE(found, start >= 0);
        if (start >= 0) {
            QCOMPARE(m.memo->textCursor().selectionStart(), start);
            QCOMPARE(m.memo->textCursor().selectionEnd(), end);
        } else {
            QCOMPARE(prompts->Calls.size(), 1);
            QCOMPARE(prompts->Last().title, QStringLiteral("Quorvane"));
            QCOMPARE(prompts->Last().text,
                     start == -2 ? QStringLiteral("Found past the part shown here: the Hex view shows the whole value.")
                                 : QStringLiteral("Text not found: \"%1\"").arg(needle));
            QCOMPARE(m.memo->textCursor().position(), caret); // nothing selected instead
        }
    }

    // Past the shown part, a piece at a time: a match must reach past it.
    void pastMatcherNeedsAMatchReachingPast_data()
    {
        QTest::addColumn<QStringList>("pieces");
        QTest::addColumn<int>("after");
        QTest::addColumn<int>("flags");
        QTest::addColumn<bool>("found");
        const int whole = QTextDocument::FindWholeWords;
        QTest::newRow("inside the shown part") << QStringList{"xneedlex", "yyyy"} << 8 << 0 << false;
        QTest::newRow("straddling its end") << QStringList{"xxneed", "le"} << 6 << 0 << true;
        QTest::newRow("across pieces") << QStringList{"xxxxxxne", "ed", "lexx"} << 4 << 0 << true;
        QTest::newRow("whole word at a piece's end") << QStringList{"xx needle", "s"} << 2 << whole << false;
        QTest::newRow("whole word, last piece") << QStringList{"xx ", "needle"} << 2 << whole << true;
        QTest::newRow("case") << QStringList{"NEEDLE"} << 0 << int(QTextDocument::FindCaseSensitively) << false;
        QTest::newRow("non-breaking space as a blank") << QStringList{"a\u00a0needle"} << 0 << 0 << true;
    }
    void pastMatcherNeedsAMatchReachingPast()
    {
        QFETCH(QStringList, pieces);
        QFETCH(int, after);
        QFETCH(int, flags);
        QFETCH(bool, found);
        const QString needle = QTest::currentDataTag() == QLatin1String("non-breaking space as a blank")
            ? QStringLiteral("a needle")
            : QStringLiteral("needle");
        TPastMatcher matcher(needle, QTextDocument::FindFlags(flags), after);
        bool any = false;
        for (qsizetype i = 0; i < pieces.size() && !any; ++i)
            any = matcher.Feed(pieces[i], i == pieces.size() - 1);
        QCOMPARE(any, found);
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

    void readOnlyMemoIsNotChangedAndSaysSo()
    {
        ScriptedPrompts prompts;
        Memo m(QStringLiteral("aaa"));
        m.memo->setReadOnly(true);
        prompts->Expect(TPromptKind::Error);
        QCOMPARE(m.actions->ReplaceAll("a", "b", {}), 0);
        // The dialog's Replace on a found match too.
        TTextReplaceDialog *dialog = m.actions->ReplaceDialog();
        dialog->edtFindWhat->setText("a");
        dialog->edtReplaceWith->setText("b");
        dialog->btnFindNext->click();
        QCOMPARE(m.selected(), QStringLiteral("a"));
        prompts->Expect(TPromptKind::Error);
        dialog->btnReplace->click();
        QCOMPARE(prompts->Calls.size(), 2);
        for (const auto &call : prompts->Calls) {
            QCOMPARE(call.title, QStringLiteral("Quorvane"));
            QCOMPARE(call.text, QStringLiteral("The text is read-only here: nothing can be replaced."));
        }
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
