// Two keys every text input of the program meets: a paste with nothing on
// the clipboard does nothing (Qt 6.4's text edits crash on it), and
// Alt+letter types nothing while mnemonics still answer. The window cases
// run offscreen with a clipboard that holds no format, and again under a
// real X server whose clipboard nobody owns.
#include "gui/UGuiApplication.h"
#include "gui/UHexEditor.h"
#include "gui/UTextSearch.h"
#include "support/ScriptedPrompts.h"
#include "support/SqlFormFixture.h"
#include "support/UiTestMain.h"
#include "ui/fieldeditor/UDBViewFormSelector.h"
#include "ui/fieldeditor/UHexDBViewForm.h"
#include "ui/fieldeditor/UMemoDBViewForm.h"
#include "ui/fieldeditor/UTessaly.h"

#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTextEdit>

namespace {

// Name of the environment variable that marks the child run started by underARealXServer. That
// case sets it to "1" for the child and checks it, so the child skips that case instead of
// starting itself again.
const char *const kUnderX = "QV_TEXTINPUT_UNDER_X";

// Nothing to paste: under X11 nobody owns the clipboard or the selection;
// offscreen the clipboard holds data of no format, taken the same way.
void emptyClipboard()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // "xcb" is the X11 platform, where clear() is called on both the clipboard and the primary
    // selection, which a middle click pastes from. On other platforms, such as offscreen, an empty
    // QMimeData with no format at all is installed instead.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        clipboard->clear(QClipboard::Clipboard);
        clipboard->clear(QClipboard::Selection);
    } else {
        clipboard->setMimeData(new QMimeData);
    }
}

// qobject_cast also matches subclasses, so the program's own editors derived from these three Qt
// classes count as text inputs too.
bool isTextInput(QWidget *w)
{
    return qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QTextEdit *>(w) || qobject_cast<QLineEdit *>(w);
}

// A QTextEdit is compared by its HTML, so a change of formatting alone also counts as a change. w
// must be one of the types isTextInput accepts, because the last line assumes a QLineEdit.
QString textOf(QWidget *w)
{
    if (auto *e = qobject_cast<QPlainTextEdit *>(w))
        return e->toPlainText();
    if (auto *e = qobject_cast<QTextEdit *>(w))
        return e->toHtml();
    return qobject_cast<QLineEdit *>(w)->text();
}

// Every way of pasting into w with nothing to paste, with all of its text
// selected; gives the ways that changed it.
QStringList pasteNothingInto(QWidget *w, QAction *editPaste = nullptr)
{
    // before is read once, so every attempt is compared with the original text, not with the
    // previous attempt's result. A change made by one way therefore also shows up in the entries
    // of all later ways.
    const QString before = textOf(w);
    QStringList changed;
    // Each attempt focuses the widget, selects all through the selectAll slot that the three
    // classes share, and empties the clipboard again right before acting. Because a paste replaces
    // the selection, even a paste that inserts an empty string would wipe the text and be caught.
    const auto attempt = [&](const QString &how, const std::function<void()> &act) {
        w->setFocus();
        QMetaObject::invokeMethod(w, "selectAll");
        emptyClipboard();
        act();
        if (textOf(w) != before)
            changed << how + QStringLiteral(" changed ") + w->objectName();
    };
    attempt(QStringLiteral("Ctrl+V"), [&] { QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier); });
    attempt(QStringLiteral("Shift+Insert"), [&] { QTest::keyClick(w, Qt::Key_Insert, Qt::ShiftModifier); });
    attempt(QStringLiteral("Ctrl+Shift+Insert"),
            [&] { QTest::keyClick(w, Qt::Key_Insert, Qt::ControlModifier | Qt::ShiftModifier); });
    // Only scroll-area widgets have a viewport to middle-click, so the two text edits get this way
    // and a QLineEdit skips it.
    if (auto *area = qobject_cast<QAbstractScrollArea *>(w))
        attempt(QStringLiteral("middle click"), [&] { QTest::mouseClick(area->viewport(), Qt::MiddleButton); });
    // The menu route is tried only when the caller passes an action.
    if (editPaste)
        attempt(QStringLiteral("Edit > Paste"), [&] { editPaste->trigger(); });
    return changed;
}

// The in-place editor F2 opens on the grid's cell.
QLineEdit *cellEditor(SqlFormFixture &f, const QModelIndex &cell)
{
    // Focus and current index are set before F2 so that the key opens the editor on that cell. The
    // editor then holds focus, so it is read from focusWidget; the result is null if no QLineEdit
    // opened.
    f.grid()->setFocus();
    f.grid()->setCurrentIndex(cell);
    QTest::keyClick(f.grid(), Qt::Key_F2);
    return qobject_cast<QLineEdit *>(QApplication::focusWidget());
}

// Row id 1 holds a blob that looks like XML and row id 2 one that looks like RTF; v is 'name' in
// both rows. Ordered by id, grid row 0 is the XML value and row 1 the RTF value, and select *
// makes column 1 b and column 2 v. Making the form the active window lets key clicks and shortcuts
// reach it.
struct TextInputFixture : SqlFormFixture {
    QString t;
    TextInputFixture() : SqlFormFixture(QStringLiteral("SQLite"))
    {
        t = createTable("textinput", QStringLiteral("id integer primary key, b blob, v varchar(20)"));
        insertBlob(t, 1, QByteArray("<a>text</a>"));
        insertBlob(t, 2, QByteArray("{\\rtf1 rich}"));
        exec(QStringLiteral("update %1 set v = 'name'").arg(t));
        run(QStringLiteral("select * from %1 order by id").arg(t));
        QApplication::setActiveWindow(form.get());
    }
};

} // namespace

class TextInputTest : public QObject {
    Q_OBJECT
private slots:
    void aPasteOfNothingDoesNothing()
    {
        ScriptedPrompts prompts;
        TextInputFixture f;
        f.form->edtSql->setPlainText(QStringLiteral("select 1"));
        QCOMPARE(pasteNothingInto(f.form->edtSql), QStringList());

        // Column 2 is v, so this is the text cell 'name' of the row with id 1.
        QLineEdit *cell = cellEditor(f, f.cell(0, 2));
        QVERIFY(cell);
        QCOMPARE(pasteNothingInto(cell), QStringList());
        QTest::keyClick(cell, Qt::Key_Escape);

        // Every input of every view of the field editor, on an XML and an RTF value.
        for (int row : {0, 1}) {
            QStringList changed;
            int inputs = 0;
            // The second callback clicks the blob cell of the row, and the first runs on the edit
            // form that withEditor passes in.
            f.withEditor(
                f.form->LobCellEditor,
                [&](TCommonFieldEditForm *w) {
                    // When no action has this object name, findChild gives null and
                    // pasteNothingInto skips the menu route.
                    auto *editPaste = w->findChild<QAction *>(QStringLiteral("Paste1"));
                    // Each page is made current before the search because only visible inputs are
                    // tried, and widgets on hidden tab pages are not visible.
                    for (int page = 0; page < w->pgcData->count(); ++page) {
                        w->pgcData->setCurrentIndex(page);
                        for (QWidget *input : w->pgcData->currentWidget()->findChildren<QWidget *>())
                            if (input->isVisible() && isTextInput(input)) {
                                ++inputs;
                                changed << pasteNothingInto(input, editPaste);
                            }
                    }
                    // The find and replace boxes sit on dialogs, not on any page, so they are
                    // tried separately. They get text first so that a paste which cleared them
                    // would be caught.
                    auto *memo = qobject_cast<TMemoDBViewForm *>(
                        f.form->LobCellEditor->Selector()->FindFormByClass(ViewClass::Memo));
                    QLineEdit *find = memo->Actions()->FindDialog()->edtFindWhat;
                    QLineEdit *with = memo->Actions()->ReplaceDialog()->edtReplaceWith;
                    find->setText(QStringLiteral("x"));
                    with->setText(QStringLiteral("y"));
                    changed << pasteNothingInto(find) << pasteNothingInto(with);
                },
                [&] { f.form->grdDataCellClick(f.cell(row, 1)); });
            // Requiring at least five inputs guards against a search that matched nothing and so
            // passed emptily; the message prints the count.
            QVERIFY2(inputs >= 5, qPrintable(QString::number(inputs)));
            QVERIFY2(changed.isEmpty(), qPrintable(changed.join(", ")));
        }
        // Nothing changed, so closing asked nothing and stored nothing.
        QCOMPARE(f.scalar(QStringLiteral("select b from %1 where id = 1").arg(f.t)).toByteArray(),
                 QByteArray("<a>text</a>"));
    }

    void altLetterTypesNothing()
    {
        ScriptedPrompts prompts;
        TextInputFixture f;
        f.form->edtSql->setPlainText(QStringLiteral("select 1"));
        f.form->edtSql->setFocus();
        // Ctrl+End moves the caret past "select 1", so any typed character would be appended where
        // the comparison sees it.
        QTest::keyClick(f.form->edtSql, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(f.form->edtSql, Qt::Key_D, Qt::AltModifier);
        QCOMPARE(f.form->edtSql->toPlainText(), QStringLiteral("select 1"));

        // A name cell in edit: Alt+D, Enter, and leaving the row store nothing.
        QLineEdit *cell = cellEditor(f, f.cell(0, 2));
        QVERIFY(cell);
        QTest::keyClick(cell, Qt::Key_End);
        QTest::keyClick(cell, Qt::Key_D, Qt::AltModifier);
        QCOMPARE(cell->text(), QStringLiteral("name"));
        // Enter ends the edit and Down moves the grid to another row; events are processed after
        // each so that any resulting store has run before v is read back over SQL.
        QTest::keyClick(cell, Qt::Key_Return);
        QCoreApplication::processEvents();
        f.grid()->setFocus();
        QTest::keyClick(f.grid(), Qt::Key_Down);
        QCoreApplication::processEvents();
        QCOMPARE(f.scalar(QStringLiteral("select v from %1 where id = 1").arg(f.t)).toString(), QStringLiteral("name"));

        f.withEditor(
            f.form->LobCellEditor,
            [&](TCommonFieldEditForm *w) {
                auto *memo = qobject_cast<TMemoDBViewForm *>(
                    f.form->LobCellEditor->Selector()->FindFormByClass(ViewClass::Memo));
                // The memo page is made current so that DBMemo is visible and can take focus.
                w->pgcData->setCurrentIndex(f.form->LobCellEditor->Selector()->IndexOfFormClass(ViewClass::Memo));
                memo->DBMemo->setFocus();
                QTest::keyClick(memo->DBMemo, Qt::Key_D, Qt::AltModifier);
                // Alt+Shift+D is tried as well, since its key text is an upper-case 'D'.
                QTest::keyClick(memo->DBMemo, Qt::Key_D, Qt::AltModifier | Qt::ShiftModifier);
                QCOMPARE(memo->DBMemo->toPlainText(), QStringLiteral("<a>text</a>"));

                // In the Find box Alt+D is the "&Down" mnemonic, and types nothing.
                TTextFindDialog *find = memo->Actions()->FindDialog();
                find->show();
                // rbUp is checked first so that a switch to Down by the mnemonic can be seen.
                // QTRY_VERIFY retries because the change may arrive through later events.
                find->rbUp->setChecked(true);
                // The dialog is made active so that its mnemonics are the ones that answer Alt+D.
                QApplication::setActiveWindow(find);
                find->edtFindWhat->setFocus();
                QTest::keyClick(find->edtFindWhat, Qt::Key_D, Qt::AltModifier);
                QTRY_VERIFY(find->rbDown->isChecked());
                QCOMPARE(find->edtFindWhat->text(), QString());
                find->close();

                // The hex editor's panes: nothing typed.
                TDBViewFormSelector *selector = f.form->LobCellEditor->Selector();
                w->pgcData->setCurrentIndex(selector->IndexOfFormClass(ViewClass::BlobHex));
                THexEditor *hex = qobject_cast<THexDBViewForm *>(selector->GetActiveForm())->HexEditor();
                hex->setFocus();
                // Alt+D is sent with the caret in the hex pane and then in the char pane;
                // Modified() still being false covers both.
                for (bool charPane : {false, true}) {
                    hex->SetCaretInCharPane(charPane);
                    QTest::keyClick(hex, Qt::Key_D, Qt::AltModifier);
                }
                QVERIFY(!hex->Modified());
            },
            [&] { f.form->grdDataCellClick(f.cell(0, 1)); });
    }

    // What still types: plain keys and AltGr (Ctrl+Alt on Windows).
    void otherKeysStillType_data()
    {
        // text is the character the key event carries, and typed is what must end up in both
        // editors. Ctrl+Alt stands for AltGr, so "@" must still type, while Alt with a letter, a
        // shifted letter or a digit types nothing.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("typed");
        QTest::newRow("d") << int(Qt::Key_D) << int(Qt::NoModifier) << "d"
                           << "d";
        QTest::newRow("Shift+D") << int(Qt::Key_D) << int(Qt::ShiftModifier) << "D"
                                 << "D";
        QTest::newRow("AltGr+Q") << int(Qt::Key_At) << int(Qt::ControlModifier | Qt::AltModifier) << "@"
                                 << "@";
        QTest::newRow("Alt+D") << int(Qt::Key_D) << int(Qt::AltModifier) << "d"
                               << "";
        QTest::newRow("Alt+Shift+D") << int(Qt::Key_D) << int(Qt::AltModifier | Qt::ShiftModifier) << "D"
                                     << "";
        QTest::newRow("Alt+1") << int(Qt::Key_1) << int(Qt::AltModifier) << "1"
                               << "";
    }
    void otherKeysStillType()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(QString, typed);
        QWidget window;
        auto *line = new QLineEdit(&window);
        auto *plain = new QPlainTextEdit(&window);
        // Moved down so the two editors do not overlap in the window.
        plain->move(0, 40);
        window.show();
        // sendKeyEvent is used so that the event carries exactly the row's text together with its
        // modifiers, and each widget is focused before it gets the key.
        for (QWidget *w : {static_cast<QWidget *>(line), static_cast<QWidget *>(plain)}) {
            w->setFocus();
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key(key), text, Qt::KeyboardModifiers(modifiers));
        }
        QCOMPARE(line->text(), typed);
        QCOMPARE(plain->toPlainText(), typed);
    }

    void underARealXServer()
    {
        if (qEnvironmentVariableIsSet(kUnderX))
            QSKIP("this run is the one under the X server");
        // Without xvfb-run the case is skipped, not failed.
        if (QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty())
            QSKIP("xvfb-run is installed by scripts/install-deps.sh");
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QString::fromLatin1(kUnderX), QStringLiteral("1"));
        run.setProcessEnvironment(env);
        run.setProcessChannelMode(QProcess::MergedChannels);
        // xvfb-run -a picks a free display number, and -s passes the screen size to the server.
        // The same test binary runs under xcb with only the two window cases named.
        run.start(QStringLiteral("xvfb-run"),
                  {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1024x768x24"),
                   QCoreApplication::applicationFilePath(), QStringLiteral("aPasteOfNothingDoesNothing"),
                   QStringLiteral("altLetterTypesNothing")});
        // The child gets two minutes before the wait fails.
        QVERIFY(run.waitForFinished(120000));
        const QString output = QString::fromLocal8Bit(run.readAll());
        QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, qPrintable(output));
        // Four passes are the two named cases plus QtTest's own initTestCase and cleanupTestCase.
        // "0 skipped" proves that the child actually ran them under X.
        QVERIFY2(output.contains(QStringLiteral("Totals: 4 passed, 0 failed, 0 skipped")), qPrintable(output));
    }
};

QV_UI_TEST_MAIN_WITH(TextInputTest, TGuiApplication)
#include "textinput_test.moc"
