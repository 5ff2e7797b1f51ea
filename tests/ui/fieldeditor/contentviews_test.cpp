// The text, hex, HTML and JSON views in the field editors of the SQL window,
// on live SQLite and PostgreSQL values: hex search and replace, write-back
// of an emptied value, text edits saved with Yes, a UTF-8 file with a
// byte-order mark loaded, and the read-only HTML and JSON views.
#include "gui/UHexEditActions.h"
#include "gui/UHexEditor.h"
#include "gui/UHtmlReader.h"
#include "shell/URegistryUtil.h"
#include "support/SqlFormFixture.h"
#include "support/UiTestMain.h"
#include "ui/fieldeditor/UBinaryEditor.h"
#include "ui/fieldeditor/UDBViewFormSelector.h"
#include "ui/fieldeditor/UHexDBViewForm.h"
#include "ui/fieldeditor/UHtmlDBViewForm.h"
#include "ui/fieldeditor/UJsonDBViewForm.h"
#include "ui/fieldeditor/UMemoDBViewForm.h"
#include "ui/fieldeditor/UStringEditor.h"
#include "ui/fieldeditor/UTessaly.h"
#include "ui/fieldeditor/UXmlDBViewForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextTable>
#include <QTimer>
#include <QTreeView>

namespace {

void answerFind(const QString &text)
{
    // The zero-delay timer runs once the Find dialog's modal loop is handling events, so the
    // caller must trigger the action that opens the dialog right after this. A failing QVERIFY
    // here leaves only the lambda.
    QTimer::singleShot(0, [=] {
        auto *dialog = qobject_cast<TdlgFind *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        dialog->edFind->setText(text);
        dialog->Button1->click();
    });
}

void answerReplaceAll(const QString &find, const QString &with)
{
    QTimer::singleShot(0, [=] {
        // Answers the dialog that is modal at that moment, so a different modal showing first
        // makes the check fail.
        auto *dialog = qobject_cast<TdlgReplace *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        dialog->edFind->setText(find);
        // Both "text" boxes are ticked, so "x" and "xx" are taken as characters rather than hex.
        // On "xxx" each x is doubled, giving three replacements and "xxxxxx".
        dialog->cbFindText->setCheckState(Qt::Checked);
        dialog->edReplace->setText(with);
        dialog->cbReplaceText->setCheckState(Qt::Checked);
        dialog->Button3->click();
    });
}

template <class View>
View *showPage(TCommonFieldEditForm *w, TFieldEditor *editor, const QString &viewClass)
{
    // Switches the tab to the page registered for viewClass, then casts the selector's active
    // form. The result is null when that page's form is not a View.
    w->pgcData->setCurrentIndex(editor->Selector()->IndexOfFormClass(viewClass));
    return qobject_cast<View *>(editor->Selector()->GetActiveForm());
}

} // namespace

class ContentViewsTest : public QObject {
    Q_OBJECT

    static void backends()
    {
        // One row per backend, shared by the tests that run on both SQLite and PostgreSQL.
        QTest::addColumn<QString>("backend");
        QTest::newRow("SQLite") << "SQLite";
        QTest::newRow("PostgreSQL") << "PostgreSQL";
    }

private slots:
    void hexSearchAndReplaceAllReachTheDatabase_data() { backends(); }
    void hexSearchAndReplaceAllReachTheDatabase()
    {
        QFETCH(QString, backend);
        ScriptedPrompts prompts;
        SqlFormFixture f(backend);
        const QString t = f.createTable("hexsearch", "id integer primary key, b " + f.backend.blob);
        // Row 1 holds two matches, at bytes 2-3 and 6-7; row 2 holds none.
        f.insertBlob(t, 1, QByteArray("xxABxxAB"));
        f.insertBlob(t, 2, QByteArray("xxx"));
        f.run(QStringLiteral("select * from %1 order by id").arg(t));
        QList<QPair<qint64, qint64>> found;
        // Queued for the third search, which finds nothing and reports it.
        prompts->Expect(TPromptKind::Information); // No match found.
        f.withEditor(
            f.form->LobCellEditor,
            [&](TCommonFieldEditForm *w) {
                auto *view = showPage<THexDBViewForm>(w, f.form->LobCellEditor, ViewClass::BlobHex);
                QVERIFY(view);
                THexEditor *hex = view->HexEditor();
                const auto selected = [hex] {
                    // The pair is the inclusive first and last selected byte: first 2 with count 2
                    // gives (2, 3).
                    return qMakePair(hex->SelFirst(), hex->SelFirst() + hex->SelCount() - 1);
                };
                answerFind("41 42"); // "Find text" left grayed: hex
                w->mniSearchFind->trigger();
                found << selected();
                view->FindNextAction->trigger();
                found << selected();
                view->FindNextAction->trigger();
            },
            [&] { f.form->grdDataCellClick(f.cell(0, 1)); });
        QCOMPARE(found, (QList<QPair<qint64, qint64>>{{2, 3}, {6, 7}}));
        QCOMPARE(prompts->Last().text, QStringLiteral("No match found."));

        prompts->Expect(TPromptKind::Information);
        // The count message comes first, then the save question, which is answered Yes so the new
        // value is written.
        prompts->ExpectQuestion(QMessageBox::Yes);
        f.withEditor(
            f.form->LobCellEditor,
            [&](TCommonFieldEditForm *w) {
                auto *view = showPage<THexDBViewForm>(w, f.form->LobCellEditor, ViewClass::BlobHex);
                answerReplaceAll("x", "xx");
                view->ReplaceAction->trigger();
            },
            [&] { f.form->grdDataCellClick(f.cell(1, 1)); });
        // The message before the last one is the replacement count; the last is the save question.
        QCOMPARE(prompts->Calls.at(prompts->Calls.size() - 2).text, QStringLiteral("3 replacemets."));
        QCOMPARE(prompts->Last().text, QStringLiteral("Save Changes?"));
        QCOMPARE(f.scalar(QStringLiteral("select b from %1 where id = 2").arg(t)).toByteArray(), QByteArray("xxxxxx"));
    }

    void anEmptiedValueIsWrittenBack_data() { backends(); }
    void anEmptiedValueIsWrittenBack()
    {
        QFETCH(QString, backend);
        ScriptedPrompts prompts;
        SqlFormFixture f(backend);
        const QString t = f.createTable("hexempty", "id integer primary key, b " + f.backend.blob);
        f.insertBlob(t, 1, QByteArray("abc"));
        f.run(QStringLiteral("select * from %1").arg(t));
        prompts->ExpectQuestion(QMessageBox::Yes);
        f.withEditor(
            f.form->LobCellEditor,
            [&](TCommonFieldEditForm *w) {
                auto *view = showPage<THexDBViewForm>(w, f.form->LobCellEditor, ViewClass::BlobHex);
                // A selection from byte 2 back to byte 0 covers all three bytes of "abc", so
                // deleting it empties the value.
                view->HexEditor()->SetSelStart(2);
                view->HexEditor()->SetSelEnd(0);
                view->HexEditor()->DeleteSelection();
            },
            [&] { f.form->grdDataCellClick(f.cell(0, 1)); });
        const QVariant stored = f.scalar(QStringLiteral("select b from %1 where id = 1").arg(t));
        // Yes writes the emptied value, so the stored value is empty rather than the old "abc".
        QVERIFY(stored.toByteArray().isEmpty());
    }

    void textEditsSavedWithYesReachTheDatabase_data() { backends(); }
    void textEditsSavedWithYesReachTheDatabase()
    {
        QFETCH(QString, backend);
        ScriptedPrompts prompts;
        SqlFormFixture f(backend);
        // Only a name is taken from the fixture here, because the text column type comes from the
        // backend and the table is created by hand.
        const QString t = f.table("memoedit");
        f.exec(QStringLiteral("create table %1 (id integer primary key, m %2)").arg(t, f.backend.text));
        f.exec(QStringLiteral("insert into %1 values (1, 'world')").arg(t));
        f.run(QStringLiteral("select * from %1").arg(t));
        prompts->ExpectQuestion(QMessageBox::Yes);
        f.withEditor(
            f.form->LobCellEditor,
            [&](TCommonFieldEditForm *w) {
                auto *view = showPage<TMemoDBViewForm>(w, f.form->LobCellEditor, ViewClass::Memo);
                QVERIFY(view);
                QCOMPARE(view->DBMemo->toPlainText(), QStringLiteral("world"));
                // The cursor moves to the start first, so the typed text comes before the old
                // value: "hello " plus "world".
                view->DBMemo->moveCursor(QTextCursor::Start);
                QTest::keyClicks(view->DBMemo, "hello ");
            },
            [&] { f.form->grdDataCellClick(f.cell(0, 1)); });
        QCOMPARE(prompts->Last().text, QStringLiteral("Save Changes?"));
        QCOMPARE(f.scalar(QStringLiteral("select m from %1").arg(t)).toString(), QStringLiteral("hello world"));
    }

    void aUtf8FileWithASignatureLoadsAsText()
    {
        ScriptedPrompts prompts;
        SqlFormFixture f(QStringLiteral("SQLite"));
        const QString t = f.createTable("memoload", QStringLiteral("id integer primary key, m text"));
        f.exec(QStringLiteral("insert into %1 values (1, 'old')").arg(t));
        const QString in = QDir(f.dir).filePath(QStringLiteral("in.txt"));
        QFile file(in);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A UTF-8 byte-order mark, then two lines separated by a lone LF.
        file.write("\xEF\xBB\xBF"
                   "gr\xC3\xBC\xC3\x9F"
                   "e\nzwei");
        file.close();
        f.run(QStringLiteral("select * from %1").arg(t));
        QString shown;
        // The open-file prompt is answered with this path, and the save question that follows with
        // Yes.
        prompts->ExpectText(TPromptKind::OpenFile, in);
        prompts->ExpectQuestion(QMessageBox::Yes);
        f.withEditor(
            f.form->LobCellEditor,
            [&](TCommonFieldEditForm *w) {
                auto *view = showPage<TMemoDBViewForm>(w, f.form->LobCellEditor, ViewClass::Memo);
                w->acLoad->trigger();
                shown = view->DBMemo->toPlainText();
            },
            [&] { f.form->grdDataCellClick(f.cell(0, 1)); });
        // Stored without the byte-order mark, with the LF turned into CR LF and a CR LF added at
        // the end: "e\nzwei" becomes "e\r\nzwei\r\n".
        const QString expected = QString::fromUtf8("gr\xC3\xBC\xC3\x9F"
                                                   "e\r\nzwei\r\n");
        QCOMPARE(f.scalar(QStringLiteral("select m from %1").arg(t)).toString(), expected);
        QVERIFY(shown.startsWith(QString::fromUtf8("gr\xC3\xBC\xC3\x9F"
                                                   "e")));
    }

    void htmlAndJsonViewsOnlyShow()
    {
        ScriptedPrompts prompts;
        SqlFormFixture f(QStringLiteral("SQLite"));
        const QString t = f.createTable("htmljson", QStringLiteral("id integer primary key, b blob"));
        // A table plus two images, one on a network address and one on a local file URL; the test
        // expects both to be listed as blocked.
        f.insertBlob(t, 1,
                     QByteArray("<table><tr><td>cell</td></tr></table><img src=\"http://127.0.0.1:9/x.png\">"
                                "<img src=\"file:///etc/passwd\">"));
        f.insertBlob(t, 2, QByteArray("{\"a\": [1, true]}"));
        f.run(QStringLiteral("select * from %1 order by id").arg(t));
        bool table = false;
        QList<QUrl> blocked;
        f.withEditor(
            f.form->LobCellEditor,
            [&](TCommonFieldEditForm *w) {
                auto *view = showPage<THtmlDBViewForm>(w, f.form->LobCellEditor, ViewClass::Html);
                QVERIFY(view);
                // Painting first lets the view ask for the images before BlockedResources is read.
                view->WebBrowser->viewport()->repaint();
                for (QTextBlock b = view->WebBrowser->document()->begin(); b.isValid(); b = b.next())
                    table = table || QTextCursor(b).currentTable();
                blocked = view->WebBrowser->BlockedResources();
            },
            [&] { f.form->grdDataCellClick(f.cell(0, 1)); });
        QVERIFY(table);
        QVERIFY(blocked.contains(QUrl("http://127.0.0.1:9/x.png")));
        QVERIFY(blocked.contains(QUrl("file:///etc/passwd")));

        bool readOnly = false;
        QString text;
        f.withEditor(
            f.form->LobCellEditor,
            [&](TCommonFieldEditForm *w) {
                auto *view = showPage<TJsonDBViewForm>(w, f.form->LobCellEditor, ViewClass::Json);
                QVERIFY(view);
                readOnly = view->edtFileContent->isReadOnly();
                // Typing into a read-only JSON view must leave the shown text exactly as stored.
                QTest::keyClicks(view->edtFileContent, "typed");
                text = view->edtFileContent->toPlainText();
            },
            [&] { f.form->grdDataCellClick(f.cell(1, 1)); });
        QVERIFY(readOnly);
        QCOMPARE(text, QStringLiteral("{\"a\": [1, true]}"));
    }

    void aReadOnlyResultMakesTheViewsReadOnly()
    {
        ScriptedPrompts prompts;
        SqlFormFixture f(QStringLiteral("PostgreSQL"));
        // The table has no primary key, so the result cannot be updated and both views open
        // read-only.
        const QString t = f.createTable("viewsnokey", QStringLiteral("id integer, b bytea"));
        f.insertBlob(t, 1, QByteArray("abc"));
        f.run(QStringLiteral("select * from %1").arg(t));
        bool hexReadOnly = false, memoReadOnly = false;
        QByteArray after;
        f.withEditor(
            f.form->LobCellEditor,
            [&](TCommonFieldEditForm *w) {
                auto *hex = showPage<THexDBViewForm>(w, f.form->LobCellEditor, ViewClass::BlobHex);
                hexReadOnly = hex->HexEditor()->ReadOnlyView();
                // Typing hex digits into the read-only hex view must leave the data "abc"
                // unchanged.
                QTest::keyClicks(hex->HexEditor(), "41");
                after = hex->HexEditor()->Data();
                memoReadOnly =
                    showPage<TMemoDBViewForm>(w, f.form->LobCellEditor, ViewClass::Memo)->DBMemo->isReadOnly();
            },
            [&] { f.form->grdDataCellClick(f.cell(0, 1)); });
        QVERIFY(hexReadOnly && memoReadOnly);
        QCOMPARE(after, QByteArray("abc"));
    }

    // Opened from a result the database cannot update, the Xml view takes
    // no edit: nothing shown changes, nothing is asked, nothing stored.
    void aReadOnlyResultLocksTheXmlView()
    {
        ScriptedPrompts prompts;
        SqlFormFixture f(QStringLiteral("PostgreSQL"));
        const QString t = f.createTable("xmlnokey", QStringLiteral("id integer, b bytea"));
        const QByteArray xml = "<a k=\"1\"><b>1</b></a>";
        f.insertBlob(t, 1, xml);
        f.run(QStringLiteral("select * from %1").arg(t));
        QString caption, name, source;
        bool editorOpened = true, sourceReadOnly = false, commandsOn = true;
        f.withEditor(
            f.form->LobCellEditor,
            [&](TCommonFieldEditForm *w) {
                caption = w->windowTitle();
                auto *view = showPage<TXmlDBViewForm>(w, f.form->LobCellEditor, ViewClass::Xml);
                QTreeView *tree = view->Tree();
                // The first child of the root element, the element shown here as "B".
                const QModelIndex b = tree->model()->index(0, 0, tree->model()->index(0, 0));
                tree->setFocus(Qt::OtherFocusReason);
                tree->setCurrentIndex(b);
                QTest::keyClick(tree, Qt::Key_F2);
                // Had F2 opened an in-place editor, focus would be on a QLineEdit.
                editorOpened = qobject_cast<QLineEdit *>(QApplication::focusWidget()) != nullptr;
                QTest::keyClick(tree, Qt::Key_Delete);
                // Read after Delete, so a node that was removed or renamed would show up here.
                name = b.data().toString();
                QTest::keyClicks(view->Source(), "typed");
                source = view->Source()->toPlainText();
                sourceReadOnly = view->Source()->isReadOnly();
                // The flag is set if any one of the three editing commands is enabled.
                commandsOn = view->acAttributeAdd->isEnabled() || view->acElementDelete->isEnabled()
                    || view->acAddComment->isEnabled();
            },
            [&] { f.form->grdDataCellClick(f.cell(0, 1)); });
        QVERIFY2(caption.endsWith(QStringLiteral("  (ReadOnly)")), qPrintable(caption));
        QVERIFY(!editorOpened);
        QCOMPARE(name, QStringLiteral("B"));
        QCOMPARE(source, QStringLiteral("<b>1</b>"));
        QVERIFY(sourceReadOnly);
        QVERIFY(!commandsOn);
        // The stored bytes must equal what was inserted, so nothing was written back.
        QCOMPARE(f.scalar(QStringLiteral("select b from %1").arg(t)).toByteArray(), xml);
    }

    void stringHexSaveEndsEveryLineWithCrLf()
    {
        ScriptedPrompts prompts;
        SqlFormFixture f(QStringLiteral("SQLite"));
        const QString t = f.createTable("strsave", QStringLiteral("id integer primary key, v varchar(20)"));
        // The stored value holds a single LF between a and b.
        f.exec(QStringLiteral("insert into %1 values (1, 'a' || char(10) || 'b')").arg(t));
        f.run(QStringLiteral("select * from %1").arg(t));
        const QString out = QDir(f.dir).filePath(QStringLiteral("out.txt"));
        // The save-file prompt is answered with this path, and an Information message follows the
        // save.
        prompts->ExpectText(TPromptKind::SaveFile, out);
        prompts->Expect(TPromptKind::Information);
        f.withEditor(
            f.form->StringCellEditor,
            [&](TCommonFieldEditForm *w) {
                showPage<THexDBViewForm>(w, f.form->StringCellEditor, ViewClass::StringHex);
                w->acSave->trigger();
            },
            [&] { f.form->OnTextClick(f.cell(0, 1)); });
        QFile saved(out);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // Every line ends in CR LF, the last one too: "a\nb" is written as "a\r\nb\r\n".
        QCOMPARE(saved.readAll(), QByteArray("a\r\nb\r\n"));
    }

    void anEmptiedBytesValueBecomesNull()
    {
        ScriptedPrompts prompts;
        SqlFormFixture f(QStringLiteral("MariaDB"));
        const QString t = f.createTable("varbin", QStringLiteral("id integer primary key, v varbinary(8)"));
        f.exec(QStringLiteral("insert into %1 values (1, x'0102')").arg(t));
        f.run(QStringLiteral("select * from %1").arg(t));
        bool insert = false;
        prompts->ExpectQuestion(QMessageBox::Yes);
        f.withEditor(
            f.form->BytesCellEditor,
            [&](TCommonFieldEditForm *) {
                // The bytes editor opens straight onto its hex view, so the active form is taken
                // without switching pages.
                auto *view = qobject_cast<THexDBViewForm *>(f.form->BytesCellEditor->Selector()->GetActiveForm());
                insert = view->HexEditor()->InsertMode();
                // A selection from byte 1 back to byte 0 covers both bytes, so the value becomes
                // empty.
                view->HexEditor()->SetSelStart(1);
                view->HexEditor()->SetSelEnd(0);
                view->HexEditor()->DeleteSelection();
            },
            [&] { f.form->OnBinaryClick(f.cell(0, 1)); });
        QVERIFY(insert); // variable length: insert mode
        // An emptied varbinary is written as NULL, not as an empty value.
        QVERIFY(f.scalar(QStringLiteral("select v from %1").arg(t)).isNull());
    }

    void aChosenFontIsStoredAndUsedByLaterTextViews()
    {
        ScriptedPrompts prompts;
        QFont chosen(QStringLiteral("Courier New"));
        chosen.setPointSize(10);
        chosen.setBold(true);
        chosen.setItalic(true);
        TMemoDBViewForm first;
        prompts->ExpectFont(chosen);
        first.ChangeFont();
        // Stored as character set, quoted family, size, style set and colour. The colour was left
        // as it was, so it is written as clWindowText.
        QCOMPARE(ReadRegString(QStringLiteral("Software\\kelvaron\\Quorvane"), QStringLiteral("font")),
                 QStringLiteral("1, \"Courier New\", 10, [Bold|Italic], [clWindowText]"));
        // A view built after the change reads the stored font when it is constructed.
        TMemoDBViewForm later;
        QCOMPARE(later.DBMemo->font().family(), QStringLiteral("Courier New"));
        QCOMPARE(later.DBMemo->font().pointSize(), 10);
        QVERIFY(later.DBMemo->font().bold() && later.DBMemo->font().italic());
        // Cancelled: nothing changes.
        prompts->ExpectFont(QFont(), false);
        later.ChangeFont();
        QCOMPARE(later.DBMemo->font().family(), QStringLiteral("Courier New"));
    }

    void theStoredColourAndCharacterSetAreShownAndWrittenBack()
    {
        const QString key = QStringLiteral("Software\\kelvaron\\Quorvane");
        // stored is the registry value before the test and written the value after it; a null
        // chosen means the dialog returns the colour unchanged.
        struct Case {
            const char *stored;
            QColor shown;         // the memo's text colour
            const char *handedIn; // the colour the dialog gets
            std::optional<TColor> chosen;
            const char *written;
        };
        // "$00123456" shows as red 0x56, green 0x34, blue 0x12, so the lowest byte of a TColor is
        // red. Named colours are written by name, others as $ hex. The leading character-set
        // number is kept through each write.
        const Case cases[] = {
            {"0, \"Arial\", 12, [], [clRed]", QColor(255, 0, 0), "clRed", std::nullopt,
             "0, \"Arial\", 12, [], [clRed]"},
            {"238, \"Arial\", 12, [Bold], [clRed]", QColor(255, 0, 0), "clRed", TColor(0xFF0000),
             "238, \"Arial\", 12, [Bold], [clBlue]"},
            {"1, \"Arial\", 9, [], [$00123456]", QColor(0x56, 0x34, 0x12), "$00123456", std::nullopt,
             "1, \"Arial\", 9, [], [$00123456]"},
            {"204, \"Arial\", 9, [], [clWindowText]", QApplication::palette().color(QPalette::Text), "clWindowText",
             TColor(0x008000), "204, \"Arial\", 9, [], [clGreen]"},
        };
        for (const Case &c : cases) {
            // A new ScriptedPrompts for each case, so Last() refers to this case's font dialog.
            ScriptedPrompts prompts;
            WriteRegString(key, QStringLiteral("font"), QString::fromUtf8(c.stored));
            TMemoDBViewForm view;
            QCOMPARE(view.DBMemo->palette().color(QPalette::Text), c.shown);
            QFont font = view.DBMemo->font();
            prompts->ExpectFont(font, true, c.chosen);
            view.ChangeFont();
            QCOMPARE(prompts->Last().color, QString::fromUtf8(c.handedIn));
            QCOMPARE(ReadRegString(key, QStringLiteral("font")), QString::fromUtf8(c.written));
            if (c.chosen)
                QCOMPARE(view.DBMemo->palette().color(QPalette::Text), ToQColor(*c.chosen));
            // The next view opens in what was written.
            TMemoDBViewForm next;
            // With true, FontToString produces the same form as the registry value, so the next
            // view must match what was written.
            QCOMPARE(FontToString(next.FontText(), true), QString::fromUtf8(c.written));
        }
    }

    void theFontDialogOffersTheColour()
    {
        // The real dialog: a colour that is none of the sixteen comes first and
        // stays when nothing else is picked; a picked colour comes back.
        TQtPromptService dialogs;
        for (const auto &[pick, expected] :
             {std::pair{QString(), clWindowText}, std::pair{QStringLiteral("Red"), TColor(0x0000FF)}}) {
            QStringList firstItems;
            // pick is captured by copy through its own name, because C++17 does not let a lambda
            // capture a structured binding.
            QTimer::singleShot(0, [&, pick = pick] {
                QDialog *dialog = nullptr;
                // The dialog is found by its object name among the visible top-level windows.
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (w->objectName() == QLatin1String("FontDialog") && w->isVisible())
                        dialog = qobject_cast<QDialog *>(w);
                QVERIFY(dialog);
                auto *colors = dialog->findChild<QComboBox *>(QStringLiteral("cbColor"));
                QVERIFY(colors);
                firstItems << colors->itemText(0) << colors->currentText();
                if (!pick.isEmpty())
                    colors->setCurrentIndex(colors->findText(pick));
                dialog->accept();
            });
            QFont font(QStringLiteral("Arial"));
            TColor color = clWindowText;
            QVERIFY(dialogs.Font(nullptr, QStringLiteral("Font"), font, &color));
            // clWindowText is none of the sixteen colours, so it is added as the first item and
            // selected.
            QCOMPARE(firstItems, (QStringList{QStringLiteral("WindowText"), QStringLiteral("WindowText")}));
            // "Red" comes back as 0x0000FF, red in the lowest byte, the same layout as the stored
            // colours above.
            QCOMPARE(color, expected);
        }
    }

    void aFixedLengthBinaryColumnKeepsItsLength()
    {
        ScriptedPrompts prompts;
        SqlFormFixture f(QStringLiteral("MariaDB"));
        const QString t = f.createTable("fixedbin", QStringLiteral("id integer primary key, v binary(4)"));
        f.exec(QStringLiteral("insert into %1 values (1, x'01020304')").arg(t));
        f.run(QStringLiteral("select * from %1").arg(t));
        // MariaDB's binary(4) is a fixed-length bytes field: the hex view overwrites.
        QVERIFY2(f.ds()->Field(1).type == ftBytes, qPrintable(QString::number(int(f.ds()->Field(1).type))));
        bool insert = true;
        prompts->ExpectQuestion(QMessageBox::Yes);
        f.withEditor(
            f.form->BytesCellEditor,
            [&](TCommonFieldEditForm *w) {
                auto *view = qobject_cast<THexDBViewForm *>(f.form->BytesCellEditor->Selector()->GetActiveForm());
                QVERIFY(view);
                THexEditor *hex = view->HexEditor();
                insert = hex->InsertMode();
                hex->setFocus();
                // In overwrite mode ten hex digits fill the four bytes without adding a fifth, and
                // Delete does not shorten the value either, so AA BB CC DD is what gets stored.
                QTest::keyClicks(hex, "aabbccddee");
                QTest::keyClick(hex, Qt::Key_Delete);
                Q_UNUSED(w);
            },
            [&] { f.form->OnBinaryClick(f.cell(0, 1)); });
        QVERIFY(!insert);
        QCOMPARE(f.scalar(QStringLiteral("select v from %1").arg(t)).toByteArray(), QByteArray("\xAA\xBB\xCC\xDD"));
    }
};

QV_UI_TEST_MAIN(ContentViewsTest)
#include "contentviews_test.moc"
