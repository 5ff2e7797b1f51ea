// The Rich view in the field editor on a live SQLite large object: RTF
// shows formatted, an edit saved with Yes reopens with the edit, and an
// unedited close writes nothing (the stored RTF is never re-encoded).
#include "data/UDataSet.h"
#include "data/UDataSource.h"
#include "gui/URtfReader.h"
#include "gui/UScreenshot.h"
#include "platform/dac/UniConnection.h"
#include "platform/dac/UniQuery.h"
#include "support/FieldViewFixture.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnv.h"
#include "support/UiTestMain.h"
#include "ui/fieldeditor/UCommonFieldEditForm.h"
#include "ui/fieldeditor/UDBViewFormSelector.h"
#include "ui/fieldeditor/URichDBViewForm.h"
#include "ui/fieldeditor/UTessaly.h"
#include "ui/fieldeditor/UViewNotice.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

// Slots share one fixture and run in declaration order, and several add rows 2, 3 or 4 and narrow
// the binding. Each slot that narrows it either restores the all-rows binding or is followed by
// one that rebinds. stored() always reads row 1 straight from the database, not through the
// editor.
class RichDBViewFormTest : public QObject {
    Q_OBJECT
    SqliteFieldFixture m_f;
    // The text is "plain bold end": the \b group covers "bold", and of the two spaces after \b0
    // one ends the control word and one is text.
    const QByteArray m_rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 plain \\b bold\\b0  end}";

    // Reads the stored bytes with a separate query, so comparisons see what reached the database.
    QByteArray stored() { return m_f.stored(QStringLiteral("select b from t where id = 1")).toByteArray(); }
    TRichDBViewForm *richView(TFieldEditor &editor)
    {
        // Null when the active form is not the Rich view; callers either QVERIFY it or rely on it
        // being the default view for row 1.
        return qobject_cast<TRichDBViewForm *>(editor.Selector()->GetActiveForm());
    }

private slots:
    void initTestCase()
    {
        m_f.create(QStringLiteral("richview"), QStringLiteral("r.db"));
        // cast(... as blob) stores the RTF text as blob bytes. SQLite string literals do not treat
        // backslashes as escapes, and m_rtf holds no single quote, so it can be inlined.
        m_f.conn->ExecSQL(
            QStringLiteral("insert into t (id, b) values (1, cast('%1' as blob))").arg(QString::fromLatin1(m_rtf)));
        m_f.bind(QStringLiteral("select id, b from t"));
    }
    void cleanupTestCase() { m_f.window.reset(); }

    void showsBoldAndAnUneditedCloseWritesNothing()
    {
        // Checks the starting bytes, so the final comparison shows that the close left them
        // unchanged.
        QCOMPARE(stored(), m_rtf);
        ScriptedPrompts prompts; // no question may come
        FieldEditorOn editor(m_f);
        QString tab;
        bool bold = false, plainNotBold = false, editable = false;
        whileEditorOpen(&editor, [&](TCommonFieldEditForm *w) {
            tab = w->pgcData->tabText(w->pgcData->currentIndex());
            TRichDBViewForm *view = richView(editor);
            QVERIFY(view);
            QTextCursor c(view->Editor()->document());
            c.setPosition(8); // inside "bold"
            // charFormat reports the character before the cursor; at position 8 that is the 'o' of
            // "bold".
            bold = c.charFormat().fontWeight() == QFont::Bold;
            c.setPosition(3);
            // At position 3 the character before is the 'a' of "plain", outside the \b group.
            plainNotBold = c.charFormat().fontWeight() == QFont::Normal;
            // A valid RTF value must open editable, unlike the not-RTF and too-large cases below.
            editable = !view->Editor()->isReadOnly();
            // Moving the caret is no edit.
            view->Editor()->moveCursor(QTextCursor::End);
            if (const QString folder = qEnvironmentVariable("QV_SCREENSHOT_DIR"); !folder.isEmpty())
                SaveScreenshot(w, folder + QStringLiteral("/field-editor-rich.png"));
        });
        QCOMPARE(tab, QStringLiteral("Rich"));
        QVERIFY(bold);
        QVERIFY(plainNotBold);
        QVERIFY(editable);
        // No prompt at all means the close saw nothing to save.
        QCOMPARE(prompts->Calls.size(), 0);
        QCOMPARE(stored(), m_rtf);
    }

    void anEditSavedWithYesReopensWithTheEdit()
    {
        ScriptedPrompts prompts;
        FieldEditorOn editor(m_f);
        // Queues Yes for the one question expected when the modified editor closes.
        prompts->ExpectQuestion(QMessageBox::Yes);
        whileEditorOpen(&editor, [&](TCommonFieldEditForm *) {
            QTextEdit *edit = richView(editor)->Editor();
            edit->moveCursor(QTextCursor::End);
            // The accented é checks that a non-ASCII character survives being written as RTF and
            // read back.
            edit->insertPlainText(QStringLiteral(" added \u00e9"));
        });
        QCOMPARE(prompts->Last().text, QStringLiteral("Save Changes?"));
        QTextDocument saved;
        // ReadRtf parsing the stored bytes shows the write produced RTF, not plain text.
        QVERIFY(ReadRtf(stored(), &saved));
        QCOMPARE(saved.toPlainText(), QStringLiteral("plain bold end added \u00e9"));
        QTextCursor c(&saved);
        c.setPosition(8);
        // Position 8 is still bold, so appending text kept the original formatting.
        QCOMPARE(c.charFormat().fontWeight(), int(QFont::Bold));
        QString reopened;
        // Reopens the same editor; Pending() at 0 afterwards means the reopen asked nothing and
        // the queued Yes was used.
        whileEditorOpen(&editor, [&](TCommonFieldEditForm *) { reopened = richView(editor)->Editor()->toPlainText(); });
        QCOMPARE(reopened, QStringLiteral("plain bold end added \u00e9"));
        QCOMPARE(prompts->Pending(), 0);
    }

    // A value that is not RTF is shown empty and locked, and the view says
    // why; an RTF value has no notice.
    void aValueThatIsNotRtfSaysWhy()
    {
        // Row 2 holds bytes without the {\rtf start.
        m_f.conn->ExecSQL(QStringLiteral("insert into t (id, b) values (2, cast('plain words' as blob))"));
        ScriptedPrompts prompts; // no question may come
        struct Seen {
            bool readOnly = false;
            bool shown = false;
            QString notice;
        };
        // Binds to one row, opens the editor on it, and returns what the Rich view showed; the
        // editor is closed when the lambda returns.
        const auto open = [&](int id) {
            m_f.bind(QStringLiteral("select id, b from t where id = %1").arg(id));
            FieldEditorOn editor(m_f);
            Seen seen;
            whileEditorOpen(&editor, [&](TCommonFieldEditForm *w) {
                // Selects the Rich tab explicitly so the check does not depend on which view the
                // selector picks for the plain-text value.
                w->pgcData->setCurrentIndex(editor.Selector()->IndexOfFormClass(ViewClass::Rich));
                TRichDBViewForm *view = richView(editor);
                QVERIFY(view);
                seen = {view->Editor()->isReadOnly(), view->Notice()->isVisible(), view->Notice()->text()};
                if (const QString folder = qEnvironmentVariable("QV_SCREENSHOT_DIR"); !folder.isEmpty() && id == 2)
                    SaveScreenshot(w, folder + QStringLiteral("/field-editor-rich-not-rtf.png"));
            });
            return seen;
        };
        const Seen plain = open(2);
        QVERIFY(plain.readOnly);
        QVERIFY(plain.shown);
        QCOMPARE(plain.notice,
                 QStringLiteral("Not an RTF document: it does not start with {\\rtf. Shown empty and "
                                "read-only; the Text and Hex views show it."));
        // Row 1 must come out the opposite way, editable with no notice, so a notice on it would
        // fail.
        const Seen rich = open(1);
        QVERIFY(!rich.readOnly);
        QVERIFY(!rich.shown);
        QCOMPARE(prompts->Calls.size(), 0);
        // Removes row 2 and restores the all-rows binding the later slots expect.
        m_f.conn->ExecSQL(QStringLiteral("delete from t where id = 2"));
        m_f.bind(QStringLiteral("select id, b from t"));
    }

    // The Edit menu acts on the rich text too.
    void theEditMenuActsOnTheRichText()
    {
        ScriptedPrompts prompts;
        FieldEditorOn editor(m_f);
        // Pasting modifies the text, so the close asks Save Changes; No drops the edit.
        prompts->ExpectQuestion(QMessageBox::No);
        const QByteArray before = stored();
        QString shown;
        QString copied;
        QString pasted;
        whileEditorOpen(&editor, [&](TCommonFieldEditForm *w) {
            QTextEdit *edit = richView(editor)->Editor();
            // Activates the window and focuses the editor, then checks focus, so the menu actions
            // have the editor as their target.
            QApplication::setActiveWindow(w);
            edit->setFocus();
            QCOMPARE(QApplication::focusWidget(), edit);
            shown = edit->toPlainText();
            // Clears the clipboard so the copied text can only have come from the Copy1 action.
            QApplication::clipboard()->clear();
            w->findChild<QAction *>(QStringLiteral("SelectAll1"))->trigger();
            w->findChild<QAction *>(QStringLiteral("Copy1"))->trigger();
            copied = QApplication::clipboard()->text();
            // Moving to the end clears the selection, so Paste appends instead of replacing; the
            // result is the text twice.
            edit->moveCursor(QTextCursor::End);
            w->findChild<QAction *>(QStringLiteral("Paste1"))->trigger();
            pasted = edit->toPlainText();
        });
        QVERIFY(!shown.isEmpty());
        QCOMPARE(copied, shown);
        QCOMPARE(pasted, shown + shown);
        QCOMPARE(stored(), before); // No: nothing written
    }

    // One typed character in a value holding what the view does not show:
    // before anything is written the user is told what the write drops; No
    // keeps the stored value byte for byte, Yes writes the edit.
    void anEditThatDropsUnshownContentAsksFirst_data()
    {
        QTest::addColumn<bool>("write");
        QTest::newRow("No keeps the stored value") << false;
        QTest::newRow("Yes writes the edit") << true;
    }
    void anEditThatDropsUnshownContentAsksFirst()
    {
        QFETCH(bool, write);
        // This document holds a header, a footer, a footnote, a hyperlink field and a table, the
        // four kinds named in the expected question.
        const QByteArray rtf =
            "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\header\\pard Head\\par}{\\footer\\pard Foot\\par}"
            "\\f0 Text{\\super\\chftn{\\footnote\\pard Note}} {\\field{\\*\\fldinst HYPERLINK "
            "\"http://example.com/\"}{\\fldrslt link}}\\par\\trowd\\cellx2000\\cellx4000 a\\cell b\\cell\\row}";
        // Deleting first lets each data row insert id 3 again.
        m_f.conn->ExecSQL(QStringLiteral("delete from t where id = 3"));
        m_f.conn->ExecSQL(
            QStringLiteral("insert into t (id, b) values (3, cast('%1' as blob))").arg(QString::fromLatin1(rtf)));
        m_f.bind(QStringLiteral("select id, b from t where id = 3"));
        ScriptedPrompts prompts;
        prompts->ExpectQuestion(QMessageBox::No); // Save As... is not asked for then
        // The second answer goes to the question asked before writing the edit when the editor
        // closes.
        prompts->ExpectQuestion(write ? QMessageBox::Yes : QMessageBox::No);
        if (write)
            prompts->ExpectQuestion(QMessageBox::Yes); // "Save Changes?"
        FieldEditorOn editor(m_f);
        whileEditorOpen(&editor, [&](TCommonFieldEditForm *w) {
            w->activateWindow();
            // Waits for the window to become active so the simulated keys reach the editor.
            QVERIFY(QTest::qWaitForWindowActive(w));
            QTextEdit *edit = richView(editor)->Editor();
            edit->setFocus();
            // Ctrl+End puts the caret at the document end, so "X" is the last character.
            QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClicks(edit, QStringLiteral("X"));
            // Saving to a file asks the first question; the scripted No means no file name is
            // asked for.
            richView(editor)->SaveFieldToFile();
        });
        const QString told = QStringLiteral(
            "This RTF value holds content the Rich view does not show:\n- headers and footers\n- footnotes and "
            "endnotes\n- field codes, such as the targets of links\n- tables (their cells become text separated by "
            "tabs)\n\n");
        // Two questions with No, and a third, Save Changes, only when the write goes ahead.
        QCOMPARE(prompts->Calls.size(), write ? 3 : 2);
        QCOMPARE(prompts->Calls.at(0).text, told + "The file gets the document as shown, without them. Save it?");
        QCOMPARE(prompts->Calls.at(1).text,
                 told
                     + "Writing the edit stores the document as shown, without them. "
                       "Write it?\nNo keeps the stored value as it is and drops the edit.");
        if (!write) {
            // With No the stored value must stay byte for byte the original RTF.
            QCOMPARE(m_f.stored(QStringLiteral("select b from t where id = 3")).toByteArray(), rtf);
            return;
        }
        QCOMPARE(prompts->Last().text, QStringLiteral("Save Changes?"));
        QTextDocument saved;
        QStringList unshown;
        // The last argument collects the parts the reader does not show; after writing the
        // document as shown, none should remain.
        QVERIFY(ReadRtf(m_f.stored(QStringLiteral("select b from t where id = 3")).toByteArray(), &saved, nullptr,
                        &unshown));
        QVERIFY2(saved.toPlainText().endsWith(QStringLiteral("X")), qPrintable(saved.toPlainText()));
        QCOMPARE(unshown, QStringList());
    }

    // A value past what the view builds in well under a second opens at
    // once with its start shown read-only and a notice; closing writes nothing.
    void aValuePastTheLimitsShowsItsStartReadOnly_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        const QByteArray head = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red200\\green0\\blue0;}\n";
        QByteArray document = head;
        for (int i = 0; i < 60000; ++i)
            document += "\\pard\\qc Paragraph " + QByteArray::number(i)
                + " with {\\b bold}, {\\i italic}, {\\cf1 red} and caf\\'e9 \\u955?.\\par\n";
        QTest::newRow("4.4 MB in 60,000 paragraphs") << document + "}";
        // 27 characters times 400 is 10,800 per paragraph; 100 such paragraphs give 1,080,000
        // characters. That is past 1,048,576, while each paragraph stays under 50,000.
        const QByteArray words = QByteArray("lorem ipsum dolor sit amet ").repeated(400);
        QTest::newRow("over 1,048,576 characters") << head + (words + "\\par\n").repeated(100) + "}";
        // 150,001 paragraphs, one past the limit.
        QTest::newRow("over 150,000 paragraphs") << head + QByteArray("p\\par ").repeated(150001) + "}";
        QTest::newRow("over 50,000 characters in a paragraph") << head + QByteArray("x").repeated(60000) + "}";
        // Each "{\b x} " gives a bold run and a plain run, so 10,001 copies make 20,002 runs in
        // one paragraph.
        QTest::newRow("over 20,000 runs in a paragraph") << head + QByteArray("{\\b x} ").repeated(10001) + "}";
    }
    void aValuePastTheLimitsShowsItsStartReadOnly()
    {
        QFETCH(QByteArray, rtf);
        TUniQuery q(m_f.conn.get());
        q.SetSQL(QStringLiteral("insert into t (id, b) values (4, :b)"));
        // Binds the RTF as a blob parameter, so megabytes of RTF are not placed in SQL text.
        q.ParamByName(QStringLiteral("b")).SetAsBlob(rtf);
        q.ExecSQL();
        // Deletes row 4 and restores the all-rows binding when the slot ends, even after a failed
        // check, so the next data row can insert id 4 again.
        const auto drop = qScopeGuard([this] {
            m_f.conn->ExecSQL(QStringLiteral("delete from t where id = 4"));
            m_f.bind(QStringLiteral("select id, b from t"));
        });
        m_f.bind(QStringLiteral("select id, b from t where id = 4"));
        ScriptedPrompts prompts; // no question may come
        FieldEditorOn editor(m_f);
        bool readOnly = false;
        QString notice, shown, typed;
        whileEditorOpen(&editor, [&](TCommonFieldEditForm *w) {
            TRichDBViewForm *view = richView(editor);
            QVERIFY(view);
            readOnly = view->Editor()->isReadOnly();
            notice = view->Notice()->isVisible() ? view->Notice()->text() : QString();
            shown = view->Editor()->toPlainText();
            view->Editor()->setFocus();
            // Typing into the read-only editor must change nothing; typed is compared with shown
            // below.
            QTest::keyClicks(view->Editor(), "typed");
            typed = view->Editor()->toPlainText();
            if (const QString folder = qEnvironmentVariable("QV_SCREENSHOT_DIR");
                !folder.isEmpty() && QByteArray(QTest::currentDataTag()).startsWith("4.4 MB"))
                SaveScreenshot(w, folder + QStringLiteral("/field-editor-rich-too-large.png"));
        });
        QVERIFY(readOnly);
        QCOMPARE(notice,
                 QStringLiteral("Too large to edit here: only its start is shown, read-only. The Rich view "
                                "shows at most 1,048,576 characters and 150,000 paragraphs and runs of one "
                                "format, 50,000 characters or 20,000 runs in one paragraph. The Hex view "
                                "shows it whole."));
        QTextDocument whole;
        QVERIFY(ReadRtf(rtf, &whole));
        QVERIFY(!shown.isEmpty());
        // The shown text must be a strict prefix of the whole document's text.
        QVERIFY(shown.size() < whole.toPlainText().size());
        QVERIFY(whole.toPlainText().startsWith(shown));
        QCOMPARE(typed, shown);
        QCOMPARE(prompts->Calls.size(), 0);
        // Closing wrote nothing: the stored value is byte for byte the inserted one.
        QCOMPARE(m_f.stored(QStringLiteral("select b from t where id = 4")).toByteArray(), rtf);
    }

    // A result the data set cannot write (a view) locks the editor even
    // though the editor itself is not read-only: typing must not seem to
    // work and then be dropped.
    void aResultThatCannotBeWrittenLocksTheEditor()
    {
        // A result over an SQLite view cannot be written; the next CanModify check confirms this
        // precondition.
        m_f.conn->ExecSQL(QStringLiteral("create view richview as select id, b from t"));
        m_f.bind(QStringLiteral("select id, b from richview"));
        QVERIFY(!m_f.ds->CanModify());
        ScriptedPrompts prompts; // no question may come
        FieldEditorOn editor(m_f);
        bool readOnly = false;
        QString text;
        whileEditorOpen(&editor, [&](TCommonFieldEditForm *) {
            TRichDBViewForm *view = richView(editor);
            QVERIFY(view);
            readOnly = view->Editor()->isReadOnly();
            view->Editor()->setFocus();
            QTest::keyClick(view->Editor(), Qt::Key_End, Qt::ControlModifier);
            QTest::keyClicks(view->Editor(), "typed");
            text = view->Editor()->toPlainText();
        });
        QVERIFY(readOnly);
        // The typed keys must not appear, since the editor is locked.
        QVERIFY(!text.contains(QStringLiteral("typed")));
        QCOMPARE(prompts->Calls.size(), 0);
    }
};

QV_UI_TEST_MAIN(RichDBViewFormTest)
#include "richdbviewform_test.moc"
