// Find and Replace on the hex editor: the hex-text parsing, the three-state
// "Find text" box, Find Next from the caret (F3), the unit-size checks, and
// Replace / Replace All with their messages, through the dialogs and actions.
#include "gui/UHexEditActions.h"
#include "gui/UHexEditor.h"
#include "platform/dac/DacFieldTypes.h"
#include "support/ScriptedPrompts.h"
#include "support/SqlFormFixture.h"
#include "support/UiTestMain.h"
#include "ui/fieldeditor/UBinaryEditor.h"
#include "ui/fieldeditor/UDBViewFormSelector.h"
#include "ui/fieldeditor/UHexDBViewForm.h"
#include "ui/fieldeditor/UTessaly.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

// Lets Qt::CheckState serve as a data column and be read with QFETCH.
Q_DECLARE_METATYPE(Qt::CheckState)

namespace {

// A window holding the editor, with the three actions on it.
struct HexView {
    // The window owns the editor as a child, and the layout sizes it to the window.
    QWidget window;
    THexEditor *editor;
    THexSearchActions *actions;
    explicit HexView(const QByteArray &data)
    {
        editor = new THexEditor(&window);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(editor);
        actions = new THexSearchActions(editor, &window);
        editor->SetData(data);
        window.resize(700, 300);
        window.show();
        // Makes the window active and the editor focused so key clicks reach it.
        QApplication::setActiveWindow(&window);
        editor->setFocus();
    }
    // The destructor body runs before the window member is destroyed, so the actions are deleted
    // while the editor still exists.
    ~HexView() { delete actions; }
    // Used after a modal dialog is gone, when the window must be active again for key clicks.
    void activate()
    {
        QApplication::setActiveWindow(&window);
        editor->setFocus();
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }
    QByteArray selection() const { return editor->SelectedBytes(); }
    // Inclusive first and last selected offsets; with nothing selected, last comes out as first -
    // 1.
    QPair<qint64, qint64> selected() const { return {editor->SelFirst(), editor->SelFirst() + editor->SelCount() - 1}; }
};

// Answers the next Find dialog; button "find" or "cancel".
void answerFind(QObject *context, const QString &text, Qt::CheckState isText, bool noCase,
                const QString &button = QStringLiteral("find"))
{
    // The zero-delay timer fires inside the modal dialog's event loop that the triggered action
    // starts, so the dialog is up when the lambda runs; the context object cancels it if destroyed
    // first.
    QTimer::singleShot(0, context, [=] {
        auto *dialog = qobject_cast<TdlgFind *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Find"));
        dialog->edFind->setText(text);
        // Three states: ticked searches the entry as text, unticked as hex, and partly ticked lets
        // the entry decide.
        dialog->cbText->setCheckState(isText);
        dialog->cbNoCase->setChecked(noCase);
        (button == QLatin1String("find") ? dialog->Button1 : dialog->Button2)->click();
    });
}

void answerReplace(QObject *context, const QString &find, Qt::CheckState findText, const QString &replace,
                   Qt::CheckState replaceText, bool all)
{
    // Button1 replaces one match and Button3 replaces all.
    QTimer::singleShot(0, context, [=] {
        auto *dialog = qobject_cast<TdlgReplace *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        dialog->edFind->setText(find);
        dialog->cbFindText->setCheckState(findText);
        dialog->edReplace->setText(replace);
        dialog->cbReplaceText->setCheckState(replaceText);
        (all ? dialog->Button3 : dialog->Button1)->click();
    });
}

// The error texts expected from Replace.
const QString kReadOnly = QStringLiteral("The value is read-only: nothing can be replaced.");
const QString kFixedLength =
    QStringLiteral("The value has a fixed length: the replacement data must be as long as the data to search for.");

// Notes a modal dialog that comes up within the scope (one already up does
// not count) and closes it, so the test goes on instead of waiting.
struct NoDialog {
    QTimer timer;
    bool seen = false;
    NoDialog()
    {
        // before is taken once, at construction, so a modal widget already up is not counted; any
        // other is noted and rejected so the call that opened it returns.
        QObject::connect(&timer, &QTimer::timeout, [this, before = QApplication::activeModalWidget()] {
            QWidget *modal = QApplication::activeModalWidget();
            if (modal && modal != before) {
                seen = true;
                if (auto *dialog = qobject_cast<QDialog *>(modal))
                    dialog->reject();
            }
        });
        // Polls every 10 ms until the object goes out of scope and its timer stops.
        timer.start(10);
    }
};

// The hex view on the field editor's active page.
THexDBViewForm *activeHexView(TFieldEditor *editor)
{
    // Null when the active page is not a hex view.
    return qobject_cast<THexDBViewForm *>(editor->Selector()->GetActiveForm());
}

} // namespace

class HexSearchTest : public QObject {
    Q_OBJECT
private slots:
    void isHexText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("hex");
        QTest::newRow("pairs") << "41 42" << true;
        QTest::newRow("mixed case") << "aB cD" << true;
        QTest::newRow("word") << "hello" << false;
        // Single digits separated by blanks count as hex.
        QTest::newRow("a b c") << "a b c" << true;
        // At least one hex digit is needed.
        QTest::newRow("blanks only") << "   " << false;
        QTest::newRow("empty") << "" << false;
        // Only the blank may separate: a tab, a 0x prefix or a comma make the text no hex.
        QTest::newRow("tab is no blank") << "41\t42" << false;
        QTest::newRow("0x prefix") << "0x41" << false;
        QTest::newRow("comma") << "41,42" << false;
        QTest::newRow("fullwidth digit") << QString::fromUtf8("\xEF\xBC\x91") << false;
    }
    void isHexText()
    {
        QFETCH(QString, text);
        QFETCH(bool, hex);
        QCOMPARE(IsHexText(text), hex);
    }

    void hexToBytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("swap");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("pairs") << "41 42" << false << QByteArray("AB");
        QTest::newRow("no blanks") << "4142" << false << QByteArray("AB");
        // Digits pair up in order whatever the blanks: a and b make 0xAB, and the lone c is
        // dropped.
        QTest::newRow("a b c: last digit dropped") << "a b c" << false << QByteArray("\xAB");
        // Non-hex characters are skipped: the digits 4, 1, 4, 2 remain and make 0x41 0x42.
        QTest::newRow("non-hex skipped") << "4x1-4,2" << false << QByteArray("AB");
        QTest::newRow("no digit") << "zz" << false << QByteArray();
        // A single digit makes no byte.
        QTest::newRow("single digit") << "7" << false << QByteArray();
        // Swapping exchanges the halves of each byte: 41 becomes 0x14 and 2F becomes 0xF2.
        QTest::newRow("swapped") << "41 2F" << true << QByteArray("\x14\xF2");
        QTest::newRow("upper and lower") << "fF aA" << false << QByteArray("\xFF\xAA");
    }
    void hexToBytes()
    {
        QFETCH(QString, text);
        QFETCH(bool, swap);
        QFETCH(QByteArray, bytes);
        QCOMPARE(HexToBytes(text, swap), bytes);
    }

    void dialogsStartGrayedAndEnableOnEntry()
    {
        TdlgFind find;
        // The Find dialog opens partly ticked, with Find disabled until the entry has text.
        QCOMPARE(find.cbText->checkState(), Qt::PartiallyChecked);
        QCOMPARE(find.cbText->text(), QStringLiteral("Find text"));
        QVERIFY(!find.Button1->isEnabled());
        find.edFind->setText("x");
        QVERIFY(find.Button1->isEnabled());
        TdlgReplace replace;
        QCOMPARE(replace.windowTitle(), QStringLiteral("Replace"));
        QCOMPARE(replace.cbReplaceText->text(), QStringLiteral("Is text"));
        QVERIFY(!replace.Button1->isEnabled() && !replace.Button3->isEnabled());
        // Only the search entry enables Replace and Replace All.
        replace.edReplace->setText("y"); // the replacement alone enables nothing
        QVERIFY(!replace.Button1->isEnabled());
        replace.edFind->setText("x");
        QVERIFY(replace.Button1->isEnabled() && replace.Button3->isEnabled());
        QCOMPARE(replace.Button3->text(), QStringLiteral("Replace &All"));
    }

    void grayedHexEntryThenF3ThenNoMatch()
    {
        ScriptedPrompts prompts;
        HexView view("xxABxxAB");
        QVERIFY(QTest::qWaitForWindowActive(&view.window));
        // Partly ticked and the entry is hex text, so the bytes 0x41 0x42 are searched.
        answerFind(this, "41 42", Qt::PartiallyChecked, false);
        QTest::keyClick(view.editor, Qt::Key_F, Qt::ControlModifier);
        // The match at 2 and 3 is selected and the caret sits on its last byte.
        QCOMPARE(view.selected(), qMakePair(qint64(2), qint64(3)));
        QCOMPARE(view.editor->CaretPosition(), qint64(3));
        // The stored search keeps the resolved choice, hex, not the partly ticked state.
        QVERIFY(!view.actions->actHexFind->FindRec.IsText);
        view.activate(); // the window is active again once the dialog is gone
        // F3 searches from after the caret and finds the second match at 6.
        QTest::keyClick(view.editor, Qt::Key_F3);
        QCOMPARE(view.selected(), qMakePair(qint64(6), qint64(7)));
        // The next F3 finds nothing after 7, so an information prompt is expected first.
        prompts->Expect(TPromptKind::Information);
        QTest::keyClick(view.editor, Qt::Key_F3);
        QCOMPARE(prompts->Last().text, QStringLiteral("No match found."));
        // The dialog opens with the last entries.
        QTimer::singleShot(0, this, [] {
            auto *dialog = qobject_cast<TdlgFind *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QCOMPARE(dialog->edFind->text(), QStringLiteral("41 42"));
            // Reopened, the dialog shows the stored choice as unticked, not the grey state.
            QCOMPARE(dialog->cbText->checkState(), Qt::Unchecked);
            dialog->Button2->click();
        });
        view.actions->actHexFind->trigger();
    }

    void findEntries_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<Qt::CheckState>("isText");
        QTest::addColumn<bool>("noCase");
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("last");
        // "hello" holds letters that are no hex digits, so the grey state searches it as text.
        QTest::newRow("word as text") << QByteArray("say hello") << "hello" << Qt::PartiallyChecked << false
                                      << qint64(4) << qint64(8);
        // "a b c" is hex text: a and b pair to 0xAB and c is dropped.
        QTest::newRow("a b c is the byte AB")
            << QByteArray("ab\xAB") << "a b c" << Qt::PartiallyChecked << false << qint64(2) << qint64(2);
        // Ticked, the digits are the characters '4' and '1', found at 2 and 3.
        QTest::newRow("ticked: hex digits as text")
            << QByteArray("AB41") << "41" << Qt::Checked << false << qint64(2) << qint64(3);
        // Ignoring case, "hello" matches "HeLLo" at 1 to 5.
        QTest::newRow("ignore case") << QByteArray("xHeLLo") << "hello" << Qt::Checked << true << qint64(1)
                                     << qint64(5);
    }
    void findEntries()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, entry);
        QFETCH(Qt::CheckState, isText);
        QFETCH(bool, noCase);
        QFETCH(qint64, first);
        QFETCH(qint64, last);
        ScriptedPrompts prompts;
        HexView view(data);
        answerFind(this, entry, isText, noCase);
        view.actions->actHexFind->trigger();
        QCOMPARE(view.selected(), qMakePair(first, last));
    }

    void uncheckedEntryWithoutHexDigitsSearchesNothing()
    {
        ScriptedPrompts prompts; // and says nothing
        HexView view("zzzz");
        // Unticked means hex, and "zz" has no hex digit, so the search data is empty and nothing
        // is searched.
        answerFind(this, "zz", Qt::Unchecked, false);
        view.actions->actHexFind->trigger();
        QCOMPARE(view.editor->SelCount(), qint64(0));
        QVERIFY(view.actions->actHexFind->FindRec.Data.isEmpty());
    }

    void findNextBeforeAnyFindSaysNothing()
    {
        ScriptedPrompts prompts;
        HexView view("abc");
        // Find Next with no earlier search selects nothing.
        view.actions->actHexFindNext->trigger();
        QCOMPARE(view.editor->SelCount(), qint64(0));
    }

    void oneByteMatchIsNotFoundAgain()
    {
        ScriptedPrompts prompts;
        HexView view("a.a.a");
        // A one-byte match leaves the caret on that byte; each Find Next must start after it, or
        // the same byte would be found again.
        answerFind(this, "a", Qt::Checked, false);
        view.actions->actHexFind->trigger();
        QCOMPARE(view.selected(), qMakePair(qint64(0), qint64(0)));
        view.actions->actHexFindNext->trigger();
        QCOMPARE(view.selected(), qMakePair(qint64(2), qint64(2)));
        view.actions->actHexFindNext->trigger();
        QCOMPARE(view.selected(), qMakePair(qint64(4), qint64(4)));
    }

    void unitSizeChecks()
    {
        ScriptedPrompts prompts;
        HexView view("abcdefabcdef");
        // Two bytes per unit: search and replacement data must have even lengths.
        view.editor->SetBytesPerUnit(2);
        prompts->Expect(TPromptKind::Error);
        // "abc" as text is three bytes.
        answerFind(this, "abc", Qt::Checked, false);
        view.actions->actHexFind->trigger();
        QCOMPARE(prompts->Last().text,
                 QStringLiteral("Size of data to search for must be a multiple of Bytes per unit"));
        QCOMPARE(view.editor->SelCount(), qint64(0));

        prompts->Expect(TPromptKind::Error);
        // The search data is checked first: with both sizes odd, the message names the search
        // data.
        answerReplace(this, "abc", Qt::Checked, "xy", Qt::Checked, true);
        view.actions->actHexReplace->trigger();
        QCOMPARE(prompts->Last().text,
                 QStringLiteral("Size of data to search for must be a multiple of Bytes per unit"));
        prompts->Expect(TPromptKind::Error);
        // "ab" passes the check and "xyz" does not.
        answerReplace(this, "ab", Qt::Checked, "xyz", Qt::Checked, true);
        view.actions->actHexReplace->trigger();
        QCOMPARE(prompts->Last().text, QStringLiteral("Size of replacement data must be a multiple of Bytes per unit"));
        // The refusals leave the bytes and the flag as they were.
        QCOMPARE(view.editor->Data(), QByteArray("abcdefabcdef"));
        QVERIFY(!view.editor->Modified());
    }

    void replaceCases_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<qint64>("caret");
        QTest::addColumn<QString>("find");
        QTest::addColumn<QString>("replace");
        QTest::addColumn<bool>("all");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<QString>("message"); // empty: none
        // Each "x" becomes "xx" and the search resumes after the replacement, so each of the three
        // originals is replaced once.
        QTest::newRow("x by xx, all") << QByteArray("xxx") << qint64(0) << "x"
                                      << "xx" << true << QByteArray("xxxxxx") << "3 replacemets.";
        // An empty replacement removes each match.
        QTest::newRow("empty replacement deletes") << QByteArray("a-b-c") << qint64(0) << "-"
                                                   << "" << true << QByteArray("abc") << "2 replacemets.";
        // Replace All starts at 0 whatever the caret: from caret 3 both "ab" are replaced.
        QTest::newRow("all starts at 0, not the caret") << QByteArray("abab") << qint64(3) << "ab"
                                                        << "c" << true << QByteArray("cc") << "2 replacemets.";
        // One replacement takes the first match at or after the caret: from 1 that is the "ab" at
        // 2.
        QTest::newRow("one from the caret") << QByteArray("abab") << qint64(1) << "ab"
                                            << "X" << false << QByteArray("abX") << "";
        // No match gives an information prompt for one replacement and for all alike.
        QTest::newRow("no match") << QByteArray("abc") << qint64(0) << "zz"
                                  << "y" << false << QByteArray("abc") << "No match found.";
        QTest::newRow("no match, all") << QByteArray("abc") << qint64(0) << "zz"
                                       << "y" << true << QByteArray("abc") << "No match found.";
    }
    void replaceCases()
    {
        QFETCH(QByteArray, data);
        QFETCH(qint64, caret);
        QFETCH(QString, find);
        QFETCH(QString, replace);
        QFETCH(bool, all);
        QFETCH(QByteArray, expected);
        QFETCH(QString, message);
        ScriptedPrompts prompts;
        HexView view(data);
        view.editor->SetCaretPosition(caret);
        // Only rows with a message expect an information prompt.
        if (!message.isEmpty())
            prompts->Expect(TPromptKind::Information);
        answerReplace(this, find, Qt::Checked, replace, Qt::Checked, all);
        view.actions->actHexReplace->trigger();
        QCOMPARE(view.editor->Data(), expected);
        if (!message.isEmpty())
            QCOMPARE(prompts->Last().text, message);
        QCOMPARE(view.editor->Modified(), expected != data);
        // The record keeps which button was pressed.
        QCOMPARE(view.actions->actHexReplace->ReplaceRec.ReplaceAll, all);
    }

    void replaceIsRefusedOnAReadOnlyView()
    {
        ScriptedPrompts prompts;
        HexView view("abcabc");
        view.editor->SetReadOnlyView(true);
        // The Replace action follows the read-only state both ways, while Find and Find Next stay
        // enabled.
        QVERIFY(!view.actions->actHexReplace->isEnabled());
        QVERIFY(view.actions->actHexFind->isEnabled()); // searching stays available
        QVERIFY(view.actions->actHexFindNext->isEnabled());
        view.editor->SetReadOnlyView(false);
        QVERIFY(view.actions->actHexReplace->isEnabled());
        view.editor->SetReadOnlyView(true);
        QVERIFY(!view.actions->actHexReplace->isEnabled());

        // Reached anyway: refused with a reason, before any dialog.
        for (bool all : {false, true}) {
            TReplaceRec rec;
            rec.FindData = "b";
            rec.ReplaceData = "XX";
            rec.FindIsText = rec.ReplaceIsText = true;
            rec.ReplaceAll = all;
            prompts->Expect(TPromptKind::Error);
            // HexReplace with a record, called directly, returns 0 replacements and shows the
            // read-only error, for one and for all.
            QCOMPARE(HexReplace(view.editor, rec), 0);
            QCOMPARE(prompts->Last().text, kReadOnly);
        }
        // Execute runs the action despite its disabled state; NoDialog shows it refuses before any
        // Replace dialog opens.
        NoDialog noDialog;
        prompts->Expect(TPromptKind::Error);
        view.actions->actHexReplace->Execute();
        QCOMPARE(prompts->Last().text, kReadOnly);
        QVERIFY(!noDialog.seen);
        QCOMPARE(view.editor->Data(), QByteArray("abcabc"));
        QVERIFY(!view.editor->Modified());
    }

    void fixedLengthReplacements_data()
    {
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<QString>("find");
        QTest::addColumn<QString>("replace");
        QTest::addColumn<bool>("noCase");
        QTest::addColumn<bool>("all");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<QString>("message"); // empty: none
        // Every row runs against these bytes; rows with a refusal expect them unchanged.
        const QByteArray data("ABCDABCD");
        // With a fixed length, a replacement of another length is refused, for Replace All and one
        // alike.
        QTest::newRow("longer") << true << "AB"
                                << "XYZ" << false << true << data << kFixedLength;
        QTest::newRow("shorter") << true << "AB"
                                 << "X" << false << false << data << kFixedLength;
        QTest::newRow("empty replacement") << true << "AB"
                                           << "" << false << true << data << kFixedLength;
        QTest::newRow("hex, longer") << true << "41 42"
                                     << "58 59 5A" << false << false << data << kFixedLength;
        // Equal lengths are allowed: both "AB" become "XY".
        QTest::newRow("same length, all") << true << "AB"
                                          << "XY" << false << true << QByteArray("XYCDXYCD") << "2 replacemets.";
        // One replacement from caret 0 takes only the first match.
        QTest::newRow("same length, one") << true << "41 42"
                                          << "58 59" << false << false << QByteArray("XYCDABCD") << "";
        // Ignoring case, "bc" matches "BC" twice.
        QTest::newRow("same length, ignore case") << true << "bc"
                                                  << "xy" << true << true << QByteArray("AxyDAxyD") << "2 replacemets.";
        // Without a fixed length the value grows by one byte per match.
        QTest::newRow("variable length may grow")
            << false << "AB"
            << "XYZ" << false << true << QByteArray("XYZCDXYZCD") << "2 replacemets.";
    }
    void fixedLengthReplacements()
    {
        QFETCH(bool, fixed);
        QFETCH(QString, find);
        QFETCH(QString, replace);
        QFETCH(bool, noCase);
        QFETCH(bool, all);
        QFETCH(QByteArray, expected);
        QFETCH(QString, message);
        ScriptedPrompts prompts;
        HexView view("ABCDABCD");
        // Disallowing insert mode is what fixes the length.
        view.editor->SetAllowInsertMode(!fixed);
        QVERIFY(view.actions->actHexReplace->isEnabled()); // overwrite mode is no read-only view
        // The fixed-length refusal is an error; a count of replacements is information.
        if (!message.isEmpty())
            prompts->Expect(message == kFixedLength ? TPromptKind::Error : TPromptKind::Information);
        QTimer::singleShot(0, this, [=] {
            auto *dialog = qobject_cast<TdlgReplace *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            // Entries with a blank are hex ("AB" alone would count as hex too).
            const Qt::CheckState text = find.contains(u' ') ? Qt::Unchecked : Qt::Checked;
            dialog->edFind->setText(find);
            dialog->cbFindText->setCheckState(text);
            dialog->edReplace->setText(replace);
            dialog->cbReplaceText->setCheckState(text);
            dialog->cbNoCase->setChecked(noCase);
            (all ? dialog->Button3 : dialog->Button1)->click();
        });
        view.actions->actHexReplace->trigger();
        QCOMPARE(view.editor->Data(), expected);
        if (!message.isEmpty())
            QCOMPARE(prompts->Last().text, message);
        QCOMPARE(view.editor->Modified(), expected != QByteArray("ABCDABCD"));
    }

    // A result the database cannot update (a table without a key) opens its
    // value read-only: Replace is disabled in the editor's menu and tool bar,
    // refuses when run anyway, and the stored bytes stay as they were.
    void replaceOnAReadOnlyResult_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::newRow("MariaDB") << "MariaDB";
        QTest::newRow("PostgreSQL") << "PostgreSQL";
    }
    void replaceOnAReadOnlyResult()
    {
        QFETCH(QString, backend);
        ScriptedPrompts prompts;
        SqlFormFixture f(backend);
        const QString t = f.createTable("hexro", QStringLiteral("b ") + f.backend.blob);
        const QByteArray value = QByteArray::fromHex("61626300616263"); // with a zero byte
        {
            // The query lives only in this block, so it is gone before the form runs its own
            // select.
            QSqlQuery q(f.check->db);
            q.prepare(QStringLiteral("insert into %1 (b) values (?)").arg(t));
            q.addBindValue(value);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
        f.run(QStringLiteral("select b from %1").arg(t));
        // The dataset marks the column read-only.
        QVERIFY(f.ds()->FieldReadOnly(0));
        // Each flag starts at the opposite of what is expected, so a callback that never runs
        // fails the checks.
        bool menuReplace = true, buttonReplace = true, menuFind = false;
        QByteArray shown;
        bool modified = true;
        // The first lambda runs while the editor is open and the second opens it by clicking the
        // cell; results are copied out because a failed check inside a lambda only returns from
        // it.
        f.withEditor(
            f.form->LobCellEditor,
            [&](TCommonFieldEditForm *w) {
                THexDBViewForm *view = activeHexView(f.form->LobCellEditor);
                QVERIFY(view);
                menuReplace = w->mniSearchReplace->isEnabled();
                buttonReplace = w->btnSearchReplace->isEnabled();
                menuFind = w->mniSearchFind->isEnabled();
                NoDialog noDialog;
                w->mniSearchReplace->trigger(); // disabled: nothing happens
                prompts->Expect(TPromptKind::Error);
                // Reached directly, the action still refuses, with no dialog.
                static_cast<THexReplaceAction *>(view->ReplaceAction)->Execute();
                QCOMPARE(prompts->Last().text, kReadOnly);
                QVERIFY(!noDialog.seen);
                shown = view->HexEditor()->Data();
                modified = view->HexEditor()->Modified();
            },
            [&] { f.form->grdDataCellClick(f.cell(0, 0)); });
        QVERIFY(!menuReplace);
        QVERIFY(!buttonReplace);
        QVERIFY(menuFind);
        QCOMPARE(shown, value);
        QVERIFY(!modified);
        // The stored value is read back unchanged.
        QCOMPARE(f.scalar(QStringLiteral("select b from %1").arg(t)).toByteArray(), value);
    }

    // A fixed-length bytes column (MariaDB BINARY(8)): a replacement of
    // another length is refused, one of the same length is stored.
    void replaceOnAFixedLengthColumn()
    {
        ScriptedPrompts prompts;
        SqlFormFixture f(QStringLiteral("MariaDB"));
        const QString t = f.createTable("hexfixed", QStringLiteral("id integer primary key, v binary(8)"));
        f.exec(QStringLiteral("insert into %1 values (1, x'0102030405060708')").arg(t));
        f.run(QStringLiteral("select * from %1").arg(t));
        // The binary(8) column is a bytes field, so it opens in the bytes cell editor with a fixed
        // length.
        QCOMPARE(f.ds()->Field(1).type, ftBytes);
        QByteArray afterRefusal, afterReplace;
        f.withEditor(
            f.form->BytesCellEditor,
            [&](TCommonFieldEditForm *w) {
                THexDBViewForm *view = activeHexView(f.form->BytesCellEditor);
                QVERIFY(view);
                QVERIFY(w->mniSearchReplace->isEnabled());
                // Three, zero and one byte against a two-byte search: each is refused with the
                // fixed-length error.
                for (const char *other : {"AA BB CC", "", "AA"}) {
                    prompts->Expect(TPromptKind::Error);
                    answerReplace(this, "01 02", Qt::Unchecked, QString::fromLatin1(other), Qt::Unchecked, true);
                    w->mniSearchReplace->trigger();
                    QCOMPARE(prompts->Last().text, kFixedLength);
                }
                afterRefusal = view->HexEditor()->Data();
                // Caret at 0, so the one replacement takes 03 04.
                view->HexEditor()->SetCaretPosition(0);
                answerReplace(this, "03 04", Qt::Unchecked, "EE FF", Qt::Unchecked, false);
                w->mniSearchReplace->trigger();
                afterReplace = view->HexEditor()->Data();
                prompts->ExpectQuestion(QMessageBox::Yes); // "Save Changes?" on closing
            },
            [&] { f.form->OnBinaryClick(f.cell(0, 1)); });
        // After the refusals the bytes are still those stored.
        QCOMPARE(afterRefusal, QByteArray::fromHex("0102030405060708"));
        QCOMPARE(afterReplace, QByteArray::fromHex("0102EEFF05060708"));
        QCOMPARE(prompts->Last().text, QStringLiteral("Save Changes?"));
        // Answering Yes on closing wrote the replaced bytes back to the row.
        QCOMPARE(f.scalar(QStringLiteral("select v from %1 where id = 1").arg(t)).toByteArray(),
                 QByteArray::fromHex("0102EEFF05060708"));
    }

    void everyBoxCarriesTheApplicationTitle()
    {
        // Qt's display name falls back to the executable's name ("quorvane").
        const QString name = QCoreApplication::applicationName();
        QCoreApplication::setApplicationName(QStringLiteral("quorvane"));
        // The guard restores the application name when the slot returns, even after a failed
        // check.
        const auto restore = qScopeGuard([name] { QCoreApplication::setApplicationName(name); });
        ScriptedPrompts prompts;
        HexView view("abcab");
        prompts->Expect(TPromptKind::Information); // No match found.
        answerFind(this, "zz", Qt::Checked, false);
        view.actions->actHexFind->trigger();
        prompts->Expect(TPromptKind::Information); // 2 replacemets.
        answerReplace(this, "ab", Qt::Checked, "AB", Qt::Checked, true);
        view.actions->actHexReplace->trigger();
        prompts->Expect(TPromptKind::Information); // No match found.
        answerReplace(this, "zz", Qt::Checked, "y", Qt::Checked, false);
        view.actions->actHexReplace->trigger();
        view.editor->SetBytesPerUnit(2);
        prompts->Expect(TPromptKind::Error); // unit size
        answerFind(this, "abc", Qt::Checked, false);
        view.actions->actHexFind->trigger();
        view.editor->SetBytesPerUnit(1);
        view.editor->SetAllowInsertMode(false);
        prompts->Expect(TPromptKind::Error); // fixed length
        answerReplace(this, "AB", Qt::Checked, "x", Qt::Checked, true);
        view.actions->actHexReplace->trigger();
        view.editor->SetReadOnlyView(true);
        prompts->Expect(TPromptKind::Error); // read-only
        view.actions->actHexReplace->Execute();
        // Six prompts: no match, the replacement count, no match, unit size, fixed length and
        // read-only; each must carry the same title.
        QCOMPARE(prompts->Calls.size(), 6);
        for (const TPromptCall &call : std::as_const(prompts->Calls))
            QCOMPARE(call.title, QStringLiteral("Quorvane"));
    }

    void replaceAllIsOneUndoStep()
    {
        ScriptedPrompts prompts;
        HexView view("a1a2a3");
        prompts->Expect(TPromptKind::Information);
        // Both partly ticked and both entries hex text, so 0x61 becomes 0x42 0x43 three times.
        answerReplace(this, "61", Qt::PartiallyChecked, "4243", Qt::PartiallyChecked, true); // hex both
        view.actions->actHexReplace->trigger();
        QCOMPARE(view.editor->Data(), QByteArray("BC1BC2BC3"));
        // The whole Replace All is one undo step: undoing it restores the loaded bytes and clears
        // the flag.
        view.editor->Undo();
        QCOMPARE(view.editor->Data(), QByteArray("a1a2a3"));
        QVERIFY(!view.editor->Modified());
    }

    void replaceAllMatchesTheMatchByMatchLoop()
    {
        // The one-pass result against the loop as written: find from the
        // offset, replace, resume after the replacement.
        const QByteArray data("aaXaaaXaYaa");
        const QList<QPair<QByteArray, QByteArray>> cases{
            {"aa", "a"}, {"a", "aa"}, {"aa", ""}, {"X", "XX"}, {"aaa", "b"}};
        for (const auto &c : cases) {
            QByteArray loop = data;
            int count = 0;
            // Resuming at at plus the replacement's size skips text just written: for "aa" by "a",
            // after two replacements the data is "aXaaXaYaa" and the search resumes at 3, so the
            // "aa" formed at 2 is not matched again; the next is at 7, three in all.
            for (qsizetype at = loop.indexOf(c.first); at >= 0; at = loop.indexOf(c.first, at + c.second.size())) {
                loop.replace(at, c.first.size(), c.second);
                ++count;
            }
            qint64 onePass = 0;
            // ReplaceAllIn with case kept, from 0, must give the same bytes and report the same
            // count through its pointer.
            QCOMPARE(THexBuffer::ReplaceAllIn(data, c.first, false, c.second, 0, &onePass), loop);
            QCOMPARE(onePass, qint64(count));
        }
    }
};

QV_UI_TEST_MAIN(HexSearchTest)
#include "hexsearch_test.moc"
