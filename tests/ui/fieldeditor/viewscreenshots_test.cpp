// Pictures of the content-view building blocks: the hex editor with a
// selection and a changed byte, its Find and Replace dialogs, the text
// memo's Find and Replace dialogs, highlighted JSON and the HTML browser.
// scripts/screenshots.sh saves them to docs/screenshots; under ctest they go
// to a temporary folder, so the run checks that each can be drawn.
#include "gui/UHexEditor.h"
#include "gui/UHtmlReader.h"
#include "gui/UJsonHighlighter.h"
#include "gui/UScreenshot.h"
#include "gui/UTextSearch.h"
#include "gui/ufind.h"
#include "gui/ureplace.h"
#include "support/ScreenshotFolder.h"
#include "support/SqlFormFixture.h"
#include "support/TestEnv.h"
#include "support/UiTestMain.h"
#include "ui/fieldeditor/UDBViewFormSelector.h"
#include "ui/fieldeditor/UHexDBViewForm.h"
#include "ui/fieldeditor/UTessaly.h"

#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

// Draws each content-view building block and saves it as a PNG under the folder that
// screenshotFolder returns, then checks that every file loads back as an image. The field-editor
// slot fills a SQLite table with two blobs and opens the LOB cell editor on one page after
// another. The other slots build the hex editor, the find and replace dialogs, a highlighted JSON
// pane and an HTML browser on their own and hand each to save. QtTest runs initTestCase first, and
// that matters because every slot writes under m_folder.
class ViewScreenshotsTest : public QObject {
    Q_OBJECT
    QString m_folder;

    // Shows the widget and waits until it is exposed, so the grab has real pixels, then writes
    // name.png and reads it back. A QVERIFY failing here returns only from this helper; QtTest
    // still records the failure, but the calling slot goes on.
    void save(QWidget *w, const QString &name)
    {
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // A short wait lets queued paint and layout events run after the window is exposed, before
        // the grab.
        QTest::qWait(20);
        const QString file = m_folder + "/" + name + ".png";
        SaveScreenshot(w, file);
        // A null QImage means the file is missing or unreadable, so this is the check that the
        // widget could be drawn and saved.
        QVERIFY(!QImage(file).isNull());
    }

private slots:
    void initTestCase() { m_folder = screenshotFolder(); }

    void fieldEditorTabs()
    {
        // Answers the field editor's message boxes from a script; the hex page queues its own
        // answer below.
        ScriptedPrompts prompts;
        SqlFormFixture f(QStringLiteral("SQLite"));
        // The blob column is column 1 of each result row, and the row lambda below clicks that
        // column.
        const QString t = f.createTable("viewshots", QStringLiteral("id integer primary key, b blob"));
        // Row 1 holds HTML followed by a JSON line, and feeds the text, hex and HTML pages; row 2
        // is pure JSON for the JSON page.
        f.insertBlob(t, 1,
                     QByteArray("<h3>Order 1042</h3><table border=1 cellpadding=4><tr><th>Item</th><th>Qty</th></tr>"
                                "<tr><td>Cable</td><td>2</td></tr></table>\n{\"note\": \"see the JSON tab\"}"));
        f.insertBlob(t, 2,
                     QByteArray("{\n  \"id\": 1042,\n  \"items\": [\"cable\", \"plug\"],\n  \"paid\": true,\n"
                                "  \"discount\": null\n}"));
        f.run(QStringLiteral("select * from %1 order by id").arg(t));
        TTessaly *editor = f.form->LobCellEditor;
        // Each pair is a result row and the view class whose page is shown; only the JSON page
        // uses row 1, the second record.
        const QList<QPair<int, QString>> pages{
            {0, ViewClass::Memo}, {0, ViewClass::BlobHex}, {0, ViewClass::Html}, {1, ViewClass::Json}};
        // The init-captures copy the structured bindings into the lambdas, because a lambda cannot
        // capture a structured binding by name before C++20.
        for (const auto &[row, viewClass] : pages) {
            f.withEditor(
                editor,
                [&, viewClass = viewClass](TCommonFieldEditForm *w) {
                    // Switches the tab by looking up the page index that the selector gives for
                    // the view class, not by a fixed tab number.
                    w->pgcData->setCurrentIndex(editor->Selector()->IndexOfFormClass(viewClass));
                    // The hex page gets a changed byte and a selection so its picture shows both;
                    // the other pages are drawn as loaded.
                    if (auto *hex = qobject_cast<THexDBViewForm *>(editor->Selector()->GetActiveForm())) {
                        hex->HexEditor()->SetCaretPosition(4);
                        // Overwrite mode, so typing the two hex digits at offset 4 changes that
                        // byte and does not insert one.
                        hex->HexEditor()->SetInsertMode(false);
                        QTest::keyClicks(hex->HexEditor(), "4F"); // one changed byte
                        hex->HexEditor()->SetSelStart(23);
                        hex->HexEditor()->SetSelEnd(16);
                    }
                    QTest::qWait(20);
                    // The file name comes from the lower-cased tab caption; the check after the
                    // loop needs these captions to be text, hex, html and json.
                    const QString name = w->pgcData->tabText(w->pgcData->currentIndex()).toLower();
                    SaveScreenshot(w, m_folder + "/field-editor-" + name + ".png");
                    // Only the hex page has an edit to ask about, so only it queues an answer, and
                    // No leaves the blob as stored.
                    if (qobject_cast<THexDBViewForm *>(editor->Selector()->GetActiveForm()))
                        prompts->ExpectQuestion(QMessageBox::No); // the changed byte is not kept
                },
                [&, row = row] { f.form->grdDataCellClick(f.cell(row, 1)); });
        }
        // Every page picture is checked once more after the editor has closed.
        for (const char *name : {"text", "hex", "html", "json"})
            QVERIFY(!QImage(m_folder + "/field-editor-" + name + ".png").isNull());
    }

    void hexEditor()
    {
        QByteArray data;
        // char(i * 7) wraps around modulo 256, so the 300 bytes cover many different values,
        // printable ones and control ones.
        for (int i = 0; i < 300; ++i)
            data.append(char(i * 7));
        // The replacement text is exactly as long as the range it replaces (24 bytes), so the data
        // stays 300 bytes long, with a readable run in the character pane.
        data.replace(32, 24, "Quorvane hex view sample");
        THexEditor editor;
        // The width comes from sizeHint so all columns fit; 320 pixels of height shows several
        // rows.
        editor.resize(editor.sizeHint().width(), 320);
        editor.SetData(data);
        editor.SetCaretPosition(20);
        // The caret goes to the hex pane, so the keys below are read as hex digits and not as
        // characters.
        editor.SetCaretInCharPane(false);
        QTest::keyClicks(&editor, "FF"); // one changed byte (insert mode)
        // A small selection a little past the typed byte, so the picture shows both.
        editor.SetSelStart(40);
        editor.SetSelEnd(47);
        save(&editor, "hex-editor");
    }

    void hexDialogs()
    {
        TdlgFind find;
        // The entry is filled so the picture shows a hex search pattern in the Find box.
        find.edFind->setText("41 42");
        save(&find, "hex-find");
        TdlgReplace replace;
        // Find and replace texts are filled so the picture shows both boxes in use.
        replace.edFind->setText("x");
        replace.edReplace->setText("xx");
        save(&replace, "hex-replace");
    }

    void textDialogsAndViews()
    {
        // The owner widget is the parent of the memo and is handed to the search actions along
        // with the memo; the dialogs come from those actions.
        QWidget owner;
        QPlainTextEdit memo(&owner);
        TTextSearchActions actions(&memo, &owner);
        // The search text is set before each dialog is saved, so each picture shows a filled box.
        actions.FindDialog()->edtFindWhat->setText("two");
        save(actions.FindDialog(), "text-find");
        actions.ReplaceDialog()->edtFindWhat->setText("two");
        save(actions.ReplaceDialog(), "text-replace");

        QPlainTextEdit json;
        json.setReadOnly(true);
        // The style hint lets Qt fall back to some monospace family when the named one is missing,
        // and the pixel size keeps the picture the same on screens with different DPI.
        QFont mono(QStringLiteral("Courier New"));
        mono.setStyleHint(QFont::Monospace);
        mono.setPixelSize(13);
        json.setFont(mono);
        // The highlighter is attached to the pane's document, so the text set next is coloured by
        // it.
        TJsonHighlighter highlighter(json.document());
        // The sample holds strings, a number, booleans, a null, a negative fraction and a trailing
        // comment, so the picture shows every kind of token.
        json.setPlainText(
            QStringLiteral("{\n  \"name\": \"Quorvane\",\n  \"size\": 1024,\n  \"lob\": true,\n"
                           "  \"tags\": [\"blob\", \"clob\", null],\n  \"ratio\": -0.25 // a comment\n}"));
        json.resize(420, 200);
        save(&json, "json-view");

        // Tables with borders and padding show how the HTML page lays out a report.
        TSafeTextBrowser html;
        // The image has a remote source and alt text, so the picture shows how the browser treats
        // a remote image.
        html.setHtml(QStringLiteral("<h3>Report</h3><table border=1 cellpadding=4><tr><th>Id</th><th>Name</th></tr>"
                                    "<tr><td>1</td><td>first</td></tr><tr><td>2</td><td>second</td></tr></table>"
                                    "<p><img src=\"http://example.invalid/x.png\" alt=\"picture\"> not loaded</p>"));
        html.resize(420, 240);
        save(&html, "html-view");
    }
};

// The Q_OBJECT class is declared in this .cpp file, so the moc output included right after this
// line is needed for its slots to be found.
QV_UI_TEST_MAIN(ViewScreenshotsTest)
#include "viewscreenshots_test.moc"
