// The Rich view in the field editor on a live SQLite large object: RTF
// shows formatted, an edit saved with Yes reopens with the edit, and an
// unedited close writes nothing (the stored RTF is never re-encoded).
#include "platform/dac/UniConnection.h"
#include "platform/gui/URtfReader.h"
#include "platform/gui/UScreenshot.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnv.h"
#include "support/UiTestMain.h"
#include "ui/UCommonFieldEditForm.h"
#include "ui/UDBViewFormSelector.h"
#include "ui/URichDBViewForm.h"
#include "ui/UTessaly.h"
#include "ui/data/UDataSet.h"
#include "ui/data/UDataSource.h"

#include <QDir>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

class RichDBViewFormTest : public QObject {
    Q_OBJECT
    QString m_dir;
    std::unique_ptr<TUniConnection> m_conn;
    std::unique_ptr<QWidget> m_window;
    TDataSet *m_ds = nullptr;
    TDataSource *m_source = nullptr;
    // RTF whose plain text is "plain bold end", with only "bold" set in bold weight. It contains
    // no single quote, so it can sit in an SQL string literal unchanged.
    const QByteArray m_rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 plain \\b bold\\b0  end}";

    // Execute is modal. A zero-delay single-shot timer fires inside its event loop, runs the
    // action on the open form, then rejects the form so Execute returns. A failing QVERIFY inside
    // the action only leaves the lambda. The test still requires Execute to return true after the
    // rejection.
    static void whileOpen(TFieldEditor *editor, const std::function<void(TCommonFieldEditForm *)> &action)
    {
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto *w = static_cast<TCommonFieldEditForm *>(editor->EditForm());
            action(w);
            w->reject();
        });
        timer.start(0);
        QVERIFY(editor->Execute());
    }
    // Reads the stored bytes through a second, separate connection to the same file. The check
    // therefore sees what reached the database, not what the editor's dataset holds.
    QByteArray stored()
    {
        TUniConnection check(QStringLiteral("SQLite"));
        check.SetDatabase(QDir(m_dir).filePath(QStringLiteral("r.db")));
        check.Connect();
        TDataSet ds;
        ds.SetConnection(&check);
        ds.SetSQL(QStringLiteral("select b from t where id = 1"));
        ds.Open();
        return ds.Value(0).toByteArray();
    }
    TRichDBViewForm *richView(TFieldEditor &editor)
    {
        // Null when the active view is not the rich view, which is why callers verify the pointer
        // before using it.
        return qobject_cast<TRichDBViewForm *>(editor.Selector()->GetActiveForm());
    }

private slots:
    void initTestCase()
    {
        m_dir = testenv::makeTempDir(QStringLiteral("richview"));
        m_conn = std::make_unique<TUniConnection>(QStringLiteral("SQLite"));
        m_conn->SetDatabase(QDir(m_dir).filePath(QStringLiteral("r.db")));
        // Lets Connect create the database file in the empty temporary folder.
        m_conn->SpecificOptions().SetValue(QStringLiteral("ForceCreateDatabase"), QStringLiteral("True"));
        m_conn->Connect();
        m_conn->ExecSQL(QStringLiteral("create table t (id integer primary key, b blob)"));
        // cast(... as blob) stores the RTF as bytes, so stored() can compare them byte for byte
        // with m_rtf.
        m_conn->ExecSQL(QStringLiteral("insert into t (id, b) values (1, cast('%1' as blob))").arg(QString::fromLatin1(m_rtf)));
        m_window = std::make_unique<QWidget>();
        // The dataset and source are parented to m_window, so resetting it in cleanupTestCase
        // deletes them too.
        m_ds = new TDataSet(m_window.get());
        m_ds->SetConnection(m_conn.get());
        m_source = new TDataSource(m_window.get());
        m_source->SetDataSet(m_ds);
        m_ds->SetSQL(QStringLiteral("select id, b from t"));
        m_ds->Open();
    }
    void cleanupTestCase() { m_window.reset(); }

    void showsBoldAndAnUneditedCloseWritesNothing()
    {
        // Starting point for the first test: the row still holds exactly the RTF that was
        // inserted.
        QCOMPARE(stored(), m_rtf);
        ScriptedPrompts prompts; // no question may come
        TTessaly editor(m_window.get());
        editor.SetDataSource(m_source);
        editor.SetDataField(QStringLiteral("b"));
        QString tab;
        bool bold = false, plainNotBold = false, editable = false;
        // The charFormat at a position is the format of the character before it. With "plain bold
        // end", position 8 reads the 'o' of "bold" and position 3 reads the 'a' of "plain".
        whileOpen(&editor, [&](TCommonFieldEditForm *w) {
            tab = w->pgcData->tabText(w->pgcData->currentIndex());
            TRichDBViewForm *view = richView(editor);
            QVERIFY(view);
            QTextCursor c(view->Editor()->document());
            c.setPosition(8); // inside "bold"
            bold = c.charFormat().fontWeight() == QFont::Bold;
            c.setPosition(3);
            plainNotBold = c.charFormat().fontWeight() == QFont::Normal;
            editable = !view->Editor()->isReadOnly();
            // Moving the caret is no edit.
            view->Editor()->moveCursor(QTextCursor::End);
            // A screenshot is taken only when a folder is given through the environment.
            if (const QString folder = qEnvironmentVariable("QV_SCREENSHOT_DIR"); !folder.isEmpty())
                SaveScreenshot(w, folder + QStringLiteral("/field-editor-rich.png"));
        });
        QCOMPARE(tab, QStringLiteral("Rich"));
        QVERIFY(bold);
        QVERIFY(plainNotBold);
        QVERIFY(editable);
        // An unedited close asks nothing at all, so not even the save question was raised.
        QCOMPARE(prompts->Calls.size(), 0);
        // The bytes are unchanged; had the editor re-encoded the RTF, they could differ even with
        // the same text.
        QCOMPARE(stored(), m_rtf);
    }

    void anEditSavedWithYesReopensWithTheEdit()
    {
        ScriptedPrompts prompts;
        TTessaly editor(m_window.get());
        editor.SetDataSource(m_source);
        editor.SetDataField(QStringLiteral("b"));
        // Queued before the editor opens, so the Save Changes question raised on reject gets Yes.
        prompts->ExpectQuestion(QMessageBox::Yes);
        whileOpen(&editor, [&](TCommonFieldEditForm *) {
            QTextEdit *edit = richView(editor)->Editor();
            edit->moveCursor(QTextCursor::End);
            // The é checks that a non-ASCII character survives the save and the later read back.
            edit->insertPlainText(QStringLiteral(" added \u00e9"));
        });
        QCOMPARE(prompts->Last().text, QStringLiteral("Save Changes?"));
        QTextDocument saved;
        // Parses the stored bytes as RTF. The saved text must match and the bold span must keep
        // its weight.
        QVERIFY(ReadRtf(stored(), &saved));
        QCOMPARE(saved.toPlainText(), QStringLiteral("plain bold end added \u00e9"));
        QTextCursor c(&saved);
        c.setPosition(8);
        QCOMPARE(c.charFormat().fontWeight(), int(QFont::Bold));
        QString reopened;
        // Reopens the same editor instance, which has to read the saved value afresh.
        whileOpen(&editor, [&](TCommonFieldEditForm *) { reopened = richView(editor)->Editor()->toPlainText(); });
        QCOMPARE(reopened, QStringLiteral("plain bold end added \u00e9"));
        // Every queued answer was used by a prompt.
        QCOMPARE(prompts->Pending(), 0);
    }
};

QV_UI_TEST_MAIN(RichDBViewFormTest)
#include "richdbviewform_test.moc"
