// Pictures of the content-view building blocks: the hex editor with a
// selection and a changed byte, its Find and Replace dialogs, the text
// memo's Find and Replace dialogs, highlighted JSON and the HTML browser.
// scripts/screenshots.sh saves them to docs/screenshots; under ctest they go
// to a temporary folder, so the run checks that each can be drawn.
#include "platform/gui/UHexEditor.h"
#include "platform/gui/UJsonHighlighter.h"
#include "platform/gui/UHtmlReader.h"
#include "platform/gui/UScreenshot.h"
#include "platform/gui/UTextSearch.h"
#include "platform/gui/ufind.h"
#include "platform/gui/ureplace.h"
#include "support/TestEnv.h"
#include "support/UiTestMain.h"

#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

// Draws each widget through save(), which shows it, waits until it is exposed, writes a PNG named
// after the picture and reads it back to prove it is a loadable image. initTestCase picks the
// output folder once, from QV_SCREENSHOT_DIR or else a fresh temporary folder, and every slot
// writes into it. Each slot gives its widget fixed content, size and caret or selection state
// before saving, so the pictures repeat from run to run.
class ViewScreenshotsTest : public QObject {
    Q_OBJECT
    QString m_folder;

    void save(QWidget *w, const QString &name)
    {
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // A short wait gives the widget time to paint before it is grabbed.
        QTest::qWait(20);
        const QString file = m_folder + "/" + name + ".png";
        SaveScreenshot(w, file);
        // The test fails if QImage cannot load the written file.
        QVERIFY(!QImage(file).isNull());
    }

private slots:
    void initTestCase()
    {
        m_folder = qEnvironmentVariable("QV_SCREENSHOT_DIR");
        if (m_folder.isEmpty())
            m_folder = testenv::makeTempDir("screenshots");
    }

    void hexEditor()
    {
        QByteArray data;
        // Three hundred bytes of i * 7, cut to a char, spread values across the hex pane.
        for (int i = 0; i < 300; ++i)
            data.append(char(i * 7));
        // Overwrites bytes 32 to 55 with the 24-character text, so the char pane shows readable
        // words.
        data.replace(32, 24, "Quorvane hex view sample");
        THexEditor editor;
        editor.resize(editor.sizeHint().width(), 320);
        editor.SetData(data);
        editor.SetCaretPosition(20);
        // The caret is at byte 20 in the hex pane, so the typed FF goes in there as hex digits.
        editor.SetCaretInCharPane(false);
        QTest::keyClicks(&editor, "FF"); // one changed byte (insert mode)
        editor.SetSelStart(40);
        // The selection from byte 40 to 47 falls inside the text sample.
        editor.SetSelEnd(47);
        save(&editor, "hex-editor");
    }

    void hexDialogs()
    {
        TdlgFind find;
        find.edFind->setText("41 42");
        save(&find, "hex-find");
        TdlgReplace replace;
        replace.edFind->setText("x");
        replace.edReplace->setText("xx");
        save(&replace, "hex-replace");
    }

    void textDialogsAndViews()
    {
        QWidget owner;
        QPlainTextEdit memo(&owner);
        // The Find and Replace dialogs come from this actions object built on the memo, not from
        // direct construction.
        TTextSearchActions actions(&memo, &owner);
        actions.FindDialog()->edtFindWhat->setText("two");
        save(actions.FindDialog(), "text-find");
        actions.ReplaceDialog()->edtFindWhat->setText("two");
        save(actions.ReplaceDialog(), "text-replace");

        QPlainTextEdit json;
        json.setReadOnly(true);
        // A named monospace font at a fixed pixel size keeps the picture independent of the
        // default font.
        QFont mono(QStringLiteral("Courier New"));
        mono.setStyleHint(QFont::Monospace);
        mono.setPixelSize(13);
        json.setFont(mono);
        // The highlighter is attached to the document before the text goes in.
        TJsonHighlighter highlighter(json.document());
        // The sample covers strings, a number, true, null, a negative fraction and a trailing
        // comment.
        json.setPlainText(QStringLiteral("{\n  \"name\": \"Quorvane\",\n  \"size\": 1024,\n  \"lob\": true,\n"
                                         "  \"tags\": [\"blob\", \"clob\", null],\n  \"ratio\": -0.25 // a comment\n}"));
        json.resize(420, 200);
        save(&json, "json-view");

        TSafeTextBrowser html;
        // The image points at a host under the reserved .invalid domain, so it cannot load.
        html.setHtml(QStringLiteral("<h3>Report</h3><table border=1 cellpadding=4><tr><th>Id</th><th>Name</th></tr>"
                                    "<tr><td>1</td><td>first</td></tr><tr><td>2</td><td>second</td></tr></table>"
                                    "<p><img src=\"http://example.invalid/x.png\" alt=\"picture\"> not loaded</p>"));
        html.resize(420, 240);
        save(&html, "html-view");
    }
};

QV_UI_TEST_MAIN(ViewScreenshotsTest)
#include "viewscreenshots_test.moc"
