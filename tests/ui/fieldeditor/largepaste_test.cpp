// A real paste (Ctrl+V from the clipboard) of text past what a text pane
// lays out quickly: the Text view takes it into the value and shows that as
// a loaded value of its size (read-only, with its notice), the XML source
// pane and the SQL editor refuse it with a message and stay as they were. A
// paste within the limits goes in as it always did. Nothing typed or pasted
// is lost.
#include "gui/ULimitedTextEdit.h"
#include "gui/UScreenshot.h"
#include "support/FieldViewFixture.h"
#include "support/ScriptedPrompts.h"
#include "support/SqlFormFixture.h"
#include "support/TaskFormFixture.h"
#include "support/UiTestMain.h"
#include "ui/fieldeditor/UDBViewFormSelector.h"
#include "ui/fieldeditor/UMemoDBViewForm.h"
#include "ui/fieldeditor/UViewNotice.h"
#include "ui/fieldeditor/UXmlDBViewForm.h"
#include "ui/taskforms/ULobExportForm.h"
#include "ui/taskforms/ULobMergeForm.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTreeView>

namespace {

// Puts the text on the real clipboard, focuses the editor and sends Ctrl+V, so the paste goes
// through the editor's own key handling as a user's would.
void paste(QPlainTextEdit *edit, const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
}

// Every line starts with "\n", so the result begins with a line break and holds count lines of
// about 26 to 31 characters each. For example, lines(3) is "\nline 0 of the pasted text\nline 1
// …\nline 2 …".
QString lines(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("\nline %1 of the pasted text").arg(i);
    return text;
}

// %1 is the pasted text's length and %2 the editor's total limit; %3 is its per-line limit. The
// tests fill each with QLocale().toString, so the expected text has the same digit grouping as the
// message shown.
const QString kRefused = QStringLiteral("The text to paste (%1 characters) is too large for this editor: it takes at "
                                        "most %2 characters, in lines of at most %3. Nothing was pasted.");

} // namespace

// Each test inserts its own row into the one table made in initTestCase, so rows from earlier data
// rows stay in place and never collide.
class LargePasteTest : public QObject {
    Q_OBJECT
    SqliteFieldFixture m_f;
    // Last id handed out by insert; it only grows, so each data row gets a new row id.
    int m_id = 0;

    // Opens the editor on the row's column at the tab of the view class.
    void onView(const QString &col, int id, const QString &viewClass, const std::function<void(QWidget *)> &action)
    {
        // Binds a query that selects both value columns, so FieldEditorOn can open the editor on
        // whichever of b or m the test names.
        m_f.bind(QStringLiteral("select id, b, m from t where id = %1").arg(id));
        {
            // The editor object lives only inside this block, so it is destroyed before the
            // fixture's window is reset below.
            FieldEditorOn editor(m_f, col);
            whileEditorOpen(&editor, [&](TCommonFieldEditForm *w) {
                // Switches the editor to the tab of the requested view class, then hands that
                // tab's active form to the action while the editor is still open.
                w->pgcData->setCurrentIndex(editor.Selector()->IndexOfFormClass(viewClass));
                action(editor.Selector()->GetActiveForm());
            });
        }
        // Resets the window after each run, so the next data row opens a fresh editor.
        m_f.window.reset();
    }
    // Builds the value from a hex literal cast to blob for column b and to text otherwise, so the
    // bytes arrive exactly as given and a text column holds text. For example, "first\r\nsecond"
    // keeps its CR LF.
    int insert(const QString &col, const QByteArray &value)
    {
        m_f.conn->ExecSQL(QStringLiteral("insert into t (id, %1) values (%2, cast(x'%3' as %4))")
                              .arg(col)
                              .arg(++m_id)
                              .arg(QString::fromLatin1(value.toHex()), col == u"b" ? "blob" : "text"));
        return m_id;
    }
    // Reads the value back through the fixture. A text value is turned into UTF-8, so both columns
    // compare as bytes.
    QByteArray stored(const QString &col, int id)
    {
        const QVariant v = m_f.stored(QStringLiteral("select %1 from t where id = %2").arg(col).arg(id));
        return col == u"b" ? v.toByteArray() : v.toString().toUtf8();
    }

private slots:
    void initTestCase()
    {
        m_f.create(QStringLiteral("paste"), QStringLiteral("p.db"),
                   QStringLiteral("create table t (id integer primary key, b blob, m text)"));
    }

    // Every case runs on both the blob and the text column. A notice marks a paste beyond the
    // view's limits, and an empty notice a paste that stays editable.
    void theTextViewTakesALargePasteIntoTheValue_data()
    {
        QTest::addColumn<QString>("col");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("notice"); // empty: still editable
        const QString tooLarge = QStringLiteral(
            "Too large to edit here: only its first 1 MB is shown, read-only. The Hex view shows it whole.");
        const QString longLines = QStringLiteral("Lines over 100000 characters are shown broken, read-only.");
        for (const char *col : {"b", "m"}) {
            QTest::addRow("%s: a few lines", col) << col << lines(3) << QString();
            // lines(70000) comes to about 2 M characters, past the first 1 MB that the view shows.
            QTest::addRow("%s: 2 M characters", col) << col << lines(70000) << tooLarge;
            // One line of 150,000 characters with no line end, so only the per-line limit of
            // 100,000 is crossed.
            QTest::addRow("%s: a line of 150,000", col) << col << QString(150000, u'x') << longLines;
        }
        // 100,001 emoji are 100,001 characters in 200,002 UTF-16 units: one character over the
        // line limit.
        QTest::addRow("b: a line of 100,000 emoji and one more")
            << "b" << QStringLiteral("\U0001F600").repeated(100001) << longLines;
    }
    void theTextViewTakesALargePasteIntoTheValue()
    {
        QFETCH(QString, col);
        QFETCH(QString, pasted);
        QFETCH(QString, notice);
        // The stored value starts with a CR LF line end, so the test can check which line end the
        // pasted lines take.
        const int id = insert(col, "first\r\nsecond");
        ScriptedPrompts prompts;
        // The one question asked is answered Yes, so the pasted value is written.
        prompts->ExpectQuestion(QMessageBox::Yes);
        bool readOnly = false;
        QString said;
        onView(col, id, ViewClass::Memo, [&](QWidget *page) {
            auto *view = qobject_cast<TMemoDBViewForm *>(page);
            QVERIFY(view);
            // Ctrl+End puts the cursor after "second", so the paste is appended to the value.
            QTest::keyClick(view->DBMemo, Qt::Key_End, Qt::ControlModifier);
            paste(view->DBMemo, pasted);
            // The view is gone once the editor closes, so its state is captured inside the action.
            readOnly = view->DBMemo->isReadOnly();
            said = view->Notice()->isHidden() ? QString() : view->Notice()->text();
            // Screenshots are taken only when QV_SCREENSHOT_DIR is set. The data tag is lowercased
            // and each run of other characters becomes one dash, so "b: 2 M characters" gives
            // field-editor-text-paste-b-2-m-characters.png.
            if (const QString folder = qEnvironmentVariable("QV_SCREENSHOT_DIR"); !folder.isEmpty())
                SaveScreenshot(view->window(),
                               folder + "/field-editor-text-paste-"
                                   + QString::fromLatin1(QTest::currentDataTag())
                                         .toLower()
                                         .replace(QRegularExpression("[^a-z0-9]+"), "-")
                                   + ".png");
        });
        QCOMPARE(said, notice);
        // The view is read-only exactly when a notice is shown.
        QCOMPARE(readOnly, !notice.isEmpty());
        // Pasted lines take the value's own line end, as a typed line does.
        QString expected = pasted;
        expected.replace(u'\n', QStringLiteral("\r\n"));
        // Even a paste that leaves the view read-only reaches the stored value whole. With
        // lines(3), each of its three "\n" is stored as "\r\n" after "first\r\nsecond".
        QCOMPARE(stored(col, id), QByteArray("first\r\nsecond") + expected.toUtf8());
    }

    // The source pane takes at most 4 M characters, in lines of at most 65,536. The
    // 70,000-character line is refused for its length alone.
    void theXmlSourcePaneRefusesALargePaste_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<bool>("refused");
        QTest::newRow("a character") << QStringLiteral("2") << false;
        // lines(150000) comes to about 4.6 M characters, over the 4 * 1024 * 1024 total.
        QTest::newRow("4 M characters and more") << lines(150000) << true;
        QTest::newRow("a line of 70,000") << QString(70000, u'x') << true;
    }
    void theXmlSourcePaneRefusesALargePaste()
    {
        QFETCH(QString, pasted);
        QFETCH(bool, refused);
        // A two-level document, so a child element can be picked in the tree.
        const int id = insert(QStringLiteral("b"), "<a><b>1</b></a>");
        ScriptedPrompts prompts;
        // A refused paste expects one warning. An accepted one expects a question answered Yes, so
        // the edited value is written.
        if (refused)
            prompts->Expect(TPromptKind::Warning);
        else
            prompts->ExpectQuestion(QMessageBox::Yes);
        QString source;
        onView(QStringLiteral("b"), id, ViewClass::Xml, [&](QWidget *page) {
            auto *view = qobject_cast<TXmlDBViewForm *>(page);
            QVERIFY(view);
            auto *tree = view->Tree()->model();
            // Selects the first child of the root item, the b element, so the source pane holds
            // only "<b>1</b>".
            view->Tree()->setCurrentIndex(tree->index(0, 0, tree->index(0, 0)));
            QPlainTextEdit *pane = view->Source();
            pane->setFocus();
            QTest::keyClick(pane, Qt::Key_End, Qt::ControlModifier);
            for (int i = 0; i < 4; ++i) // before "</b>"
                QTest::keyClick(pane, Qt::Key_Left);
            paste(pane, pasted);
            // The pane's text is read right after the paste, before Ctrl+Return is sent.
            source = pane->toPlainText();
            QTest::keyClick(pane, Qt::Key_Return, Qt::ControlModifier);
        });
        if (refused) {
            // The length in the message is counted in code points (CodePoints), not UTF-16 units,
            // with the source pane's limits of 4 MiB and 65,536.
            QCOMPARE(prompts->Last().text,
                     kRefused.arg(QLocale().toString(CodePoints(pasted)), QLocale().toString(4 * 1024 * 1024),
                                  QLocale().toString(65536)));
            // After a refusal both the pane and the stored value are as they were.
            QCOMPARE(source, QStringLiteral("<b>1</b>"));
            QCOMPARE(stored(QStringLiteral("b"), id), QByteArray("<a><b>1</b></a>"));
        } else {
            QCOMPARE(source, QStringLiteral("<b>12</b>"));
            QCOMPARE(stored(QStringLiteral("b"), id), QByteArray("<a><b>12</b></a>"));
        }
    }

    // The SQL editor takes at most 2 M characters in lines of at most 1 M. The "select '…'" row is
    // 1,048,585 characters on one line: under the total but over the line limit.
    void theSqlEditorRefusesALargePaste_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<bool>("refused");
        QTest::newRow("a few lines") << lines(3) << false;
        // lines(80000) comes to a little over 2 * 1024 * 1024 characters.
        QTest::newRow("2 M characters and more") << lines(80000) << true;
        QTest::newRow("a line of 1 M and more") << "select '" + QString(1024 * 1024, u'x') + "'" << true;
    }
    void theSqlEditorRefusesALargePaste()
    {
        QFETCH(QString, pasted);
        QFETCH(bool, refused);
        SqlFormFixture f(QStringLiteral("SQLite"));
        ScriptedPrompts prompts;
        // Only a refused paste has a warning scripted. An accepted paste is given no prompt.
        if (refused)
            prompts->Expect(TPromptKind::Warning);
        f.form->edtSql->setPlainText(QStringLiteral("select 1"));
        QTest::keyClick(f.form->edtSql, Qt::Key_End, Qt::ControlModifier);
        paste(f.form->edtSql, pasted);
        if (refused) {
            QCOMPARE(prompts->Last().text,
                     kRefused.arg(QLocale().toString(CodePoints(pasted)), QLocale().toString(2 * 1024 * 1024),
                                  QLocale().toString(1024 * 1024)));
            QCOMPARE(f.form->edtSql->toPlainText(), QStringLiteral("select 1"));
        } else {
            // An accepted paste is appended as it was, including the line break it starts with.
            QCOMPARE(f.form->edtSql->toPlainText(), "select 1" + pasted);
        }
    }

    // The task forms' query and condition memos hold SQL as the SQL editor does.
    void theTaskFormsSqlMemosRefuseALargePaste()
    {
        // The task forms use their own SQLite file in the fixture's folder, with a docs table,
        // logged on before the forms are built.
        taskforms::Backend sqlite{QStringLiteral("SQLite"), m_f.dir + "/forms.db"};
        sqlite.makeTable(QStringLiteral("docs"), {"x"});
        sqlite.logon();
        TLobExportForm exportForm;
        TLobMergeForm mergeForm;
        // Both forms are shown so that focus and key clicks reach their memos.
        exportForm.show();
        mergeForm.show();
        const QString large = lines(80000);
        // Each of the three memos gets its own ScriptedPrompts, so Last() is that memo's warning.
        for (QPlainTextEdit *memo : {exportForm.edtQuery, exportForm.memWhere, mergeForm.memWhere}) {
            ScriptedPrompts prompts;
            prompts->Expect(TPromptKind::Warning);
            memo->setPlainText(QStringLiteral("id > 1"));
            QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
            paste(memo, large);
            QCOMPARE(prompts->Last().text,
                     kRefused.arg(QLocale().toString(CodePoints(large)), QLocale().toString(2 * 1024 * 1024),
                                  QLocale().toString(1024 * 1024)));
            QCOMPARE(memo->toPlainText(), QStringLiteral("id > 1"));
            // A small paste after the refusal still goes in, so the refusal leaves the memo
            // usable.
            paste(memo, QStringLiteral(" and id < 9"));
            QCOMPARE(memo->toPlainText(), QStringLiteral("id > 1 and id < 9"));
        }
    }
};

// Builds the test's main from this class; the moc include below supplies its Q_OBJECT code.
QV_UI_TEST_MAIN(LargePasteTest)
#include "largepaste_test.moc"
