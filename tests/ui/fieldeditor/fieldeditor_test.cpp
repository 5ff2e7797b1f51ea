// The field editor framework on a live SQLite result, with stand-in views
// registered the way later views register: which view is bound when, what a
// tab change, Prior/Next and closing do with an edit, the search commands of
// the active view, and the hex view painting only the rows in sight.
#include "data/UDataSet.h"
#include "data/UDataSource.h"
#include "data/UFieldDataLink.h"
#include "gui/UHexEditor.h"
#include "gui/UHexViewer.h"
#include "platform/dac/UniConnection.h"
#include "support/FieldViewFixture.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnv.h"
#include "support/UiTestMain.h"
#include "ui/fieldeditor/UCommonFieldEditForm.h"
#include "ui/fieldeditor/UDBViewForm.h"
#include "ui/fieldeditor/UDBViewFormRegistry.h"
#include "ui/fieldeditor/UDBViewFormSelector.h"
#include "ui/fieldeditor/UExtDBViewForm.h"
#include "ui/fieldeditor/UHexDBViewForm.h"
#include "ui/fieldeditor/UStringEditor.h"
#include "ui/fieldeditor/UTessaly.h"

#include <QAction>
#include <QDir>
#include <QTabWidget>
#include <QTimer>

namespace {

// A text view that keeps its edit until ApplyChanges, as the hex view will.
class TRecordingView : public TDBViewForm {
public:
    // FindAction counts its triggers, so a test can see that both the menu item and the toolbar
    // button reached this view's search.
    explicit TRecordingView(QWidget *parent) : TDBViewForm(parent)
    {
        setWindowTitle(QStringLiteral("Text"));
        FindAction = new QAction(QStringLiteral("find"), this);
        connect(FindAction, &QAction::triggered, this, [this] { ++finds; });
    }
    // Logs the field's text, for example "bind one" on row 1.
    void BindField(TFieldDataLink *link) override
    {
        TDBViewForm::BindField(link);
        log << QStringLiteral("bind ") + link->AsText();
    }
    void UnbindField() override { log << QStringLiteral("unbind"); }
    // Writes the pending text only if there is one and Edit succeeds, then clears it either way,
    // so a second apply writes nothing.
    void ApplyChanges() override
    {
        log << QStringLiteral("apply");
        if (!pending.isEmpty() && DataLink()->Edit())
            DataLink()->SetText(pending);
        pending.clear();
    }
    // Set by the tests to stand for an unsaved edit in the view.
    QString pending;
    int finds = 0;
    // Static, so it keeps every instance's calls when the editor builds a new view; tests clear it
    // before use.
    static inline QStringList log;
};

// Set by the registered factory each time a memo view is built, so it always points at the latest
// one.
TRecordingView *g_view = nullptr;

} // namespace

// All tests share one table with three memo rows; a test that writes a row puts the old value back
// at its end, so later tests see the same texts again.
class FieldEditorTest : public QObject {
    Q_OBJECT
    SqliteFieldFixture m_f;

    // Closes the data set before changing its SQL and reopens it, so its fields follow the new
    // query.
    void open(const QString &sql)
    {
        m_f.ds->Close();
        m_f.ds->SetSQL(sql);
        m_f.ds->Open();
    }
    // Reads the value straight from the database through the fixture, so it shows what was really
    // written, not what the data set holds.
    QString stored(int id) { return m_f.stored(QStringLiteral("select m from t where id = %1").arg(id)).toString(); }

private slots:
    void initTestCase()
    {
        // The program's own views are registered first so that registering the memo class
        // afterwards replaces the text view with the recording one.
        RegisterDBViewForms(); // the program's views first, so the stand-in replaces the text view
        RegisterDBViewForm(ViewClass::Memo, [](QWidget *parent) { return g_view = new TRecordingView(parent); });
        m_f.create(QStringLiteral("fieldeditor"), QStringLiteral("f.db"),
                   QStringLiteral("create table t (id integer primary key, m text, b blob)"));
        m_f.conn->ExecSQL(
            QStringLiteral("insert into t (id, m) values (1, 'one'), (2, '%PDF-1.4 in a memo'), (3, '{\\rtf1 memo}')"));
        m_f.bind();
    }
    void cleanupTestCase()
    {
        m_f.window.reset();
        // Removes the recording view's registration once the window that used it is gone.
        UnregisterDBViewForm(ViewClass::Memo);
    }

    void withoutADataSourceNothingShows()
    {
        ScriptedPrompts prompts;
        TTessaly editor(m_f.window.get());
        QVERIFY(!editor.Execute());
        // Setting a source and a field and then clearing the source leaves Execute refusing again.
        editor.SetDataSource(m_f.source);
        editor.SetDataField(QStringLiteral("m"));
        editor.SetDataSource(nullptr);
        QVERIFY(!editor.Execute());
    }

    void aViewThatIsNotBuiltKeepsAHiddenTab()
    {
        // Every view exists now: one is taken away for this case.
        UnregisterDBViewForm(ViewClass::Ext);
        // The guard registers the Ext view again when the test ends, even if a QCOMPARE returns
        // early.
        const auto restore = qScopeGuard([] { RegisterExtDBViewForm(); });
        TTessaly editor(m_f.window.get());
        const auto &forms = editor.Selector()->Forms();
        QCOMPARE(forms.size(), 9);
        auto *pages = static_cast<TCommonFieldEditForm *>(editor.EditForm())->pgcData;
        QCOMPARE(pages->count(), 9);
        // Each registered class keeps its slot and its tab; only the unbuilt Ext form is null and
        // its tab hidden, and the selector reports -1 for it.
        for (int i = 0; i < forms.size(); ++i) {
            const bool built = forms.at(i).className != ViewClass::Ext;
            QCOMPARE(forms.at(i).form != nullptr, built);
            QCOMPARE(pages->isTabVisible(i), built);
        }
        QCOMPARE(editor.Selector()->IndexOfFormClass(ViewClass::Ext), -1);
        QCOMPARE(editor.Selector()->GetDefaultPageIndex(), 7);
    }

    void aMemoOpensOnTextOrRich()
    {
        ScriptedPrompts prompts;
        open(QStringLiteral("select id, m from t order by id"));
        FieldEditorOn editor(m_f, QStringLiteral("m"));
        auto *selector = static_cast<TBlobDBViewFormSelector *>(editor.Selector());
        const QString expected[] = {ViewClass::Memo, ViewClass::Memo, ViewClass::Rich};
        for (int row = 0; row < 3; ++row) {
            // SetRecNo is 1-based, so row 0 of the loop is record 1.
            m_f.ds->SetRecNo(row + 1);
            QCOMPARE(selector->ChooseView(), expected[row]);
        }
        // A field that is no large object cannot be chosen for.
        editor.SetDataField(QStringLiteral("id"));
        // Choosing a view for a field that is not a large object throws.
        QVERIFY_THROWS_EXCEPTION(Exception, selector->ChooseView());
    }

    void aTabChangeAppliesUnbindsAndBindsAndTheSearchFollows()
    {
        ScriptedPrompts prompts;
        open(QStringLiteral("select id, m from t order by id"));
        FieldEditorOn editor(m_f, QStringLiteral("m"));
        TRecordingView::log.clear();
        bool findOnText = false, findOnHex = false;
        QByteArray hexShown;
        int finds = 0;
        prompts->ExpectQuestion(QMessageBox::Yes);
        whileEditorOpen(&editor, [&](TCommonFieldEditForm *w) {
            findOnText = w->mniSearchFind->isEnabled() && w->btnSearchFind->isEnabled();
            w->mniSearchFind->trigger();
            w->btnSearchFind->trigger();
            finds = g_view->finds;
            g_view->pending = QStringLiteral("changed");
            w->pgcData->setCurrentIndex(editor.Selector()->IndexOfFormClass(ViewClass::BlobHex));
            findOnHex = w->mniSearchFind->isEnabled(); // the hex view's own search
            hexShown = static_cast<THexDBViewForm *>(editor.Selector()->GetActiveForm())->HexEditor()->Data();
        });
        QVERIFY(findOnText);
        QCOMPARE(finds, 2);
        QVERIFY(findOnHex);
        // Opening unbinds before binding row 1, and leaving the tab applies before unbinding, so
        // the edit is written while the view is still bound.
        QCOMPARE(TRecordingView::log, (QStringList{"unbind", "bind one", "apply", "unbind"}));
        // The hex view shows the applied edit, so the write happened before it bound the field.
        QCOMPARE(hexShown, QByteArray("changed")); // the edit applied on leaving reached the field
        QCOMPARE(stored(1), QStringLiteral("changed"));
        // Restores row 1 for the later tests.
        m_f.conn->ExecSQL(QStringLiteral("update t set m = 'one' where id = 1"));
    }

    void priorAndNextAskBeforeMovingAndClosingAsksOnlyAfterAnEdit()
    {
        ScriptedPrompts prompts;
        open(QStringLiteral("select id, m from t order by id"));
        FieldEditorOn editor(m_f, QStringLiteral("m"));
        QString caption;
        prompts->ExpectQuestion(QMessageBox::No);
        whileEditorOpen(&editor, [&](TCommonFieldEditForm *w) {
            caption = w->windowTitle();
            g_view->pending = QStringLiteral("dropped");
            w->actNext->trigger(); // asks; No drops the edit
        });
        QCOMPARE(caption, QStringLiteral("Column: m"));
        // Only one prompt was shown, and the move to record 2 went ahead even though the answer
        // was No.
        QCOMPARE(prompts->Calls.size(), 1);
        QCOMPARE(prompts->Last().text, QStringLiteral("Save Changes?"));
        QCOMPARE(m_f.ds->RecNo(), 2);
        QCOMPARE(stored(1), QStringLiteral("one"));

        // Answering Yes on Prior saves "kept" into record 2 before moving back to record 1.
        prompts->ExpectQuestion(QMessageBox::Yes);
        whileEditorOpen(&editor, [&](TCommonFieldEditForm *w) {
            g_view->pending = QStringLiteral("kept");
            w->actPrior->trigger();
        });
        QCOMPARE(m_f.ds->RecNo(), 1);
        QCOMPARE(stored(2), QStringLiteral("kept"));
        m_f.conn->ExecSQL(QStringLiteral("update t set m = '%PDF-1.4 in a memo' where id = 2"));
        // Every scripted answer has been used up.
        QCOMPARE(prompts->Pending(), 0);
    }

    void aStringEditorReopensOnThePageItClosedOn()
    {
        ScriptedPrompts prompts;
        open(QStringLiteral("select id, m from t order by id"));
        TStringEditor editor(m_f.window.get());
        editor.SetDataSource(m_f.source);
        editor.SetDataField(QStringLiteral("m"));
        QString first, second;
        whileEditorOpen(&editor, [&](TCommonFieldEditForm *w) {
            first = w->pgcData->tabText(w->pgcData->currentIndex());
            // The string editor remembers this page, so it reopens on "Hex" rather than on "Text".
            w->pgcData->setCurrentIndex(1);
        });
        whileEditorOpen(&editor,
                        [&](TCommonFieldEditForm *w) { second = w->pgcData->tabText(w->pgcData->currentIndex()); });
        QCOMPARE(first, QStringLiteral("Text"));
        QCOMPARE(second, QStringLiteral("Hex"));
    }

    void theHexViewPaintsOnlyTheRowsInSight()
    {
        THexViewer viewer;
        viewer.resize(600, 300);
        // One mebibyte at 16 bytes per row gives 65536 rows, yet a 300-pixel-high view paints
        // fewer than 40 of them, starting at row 0.
        QByteArray data(1 << 20, 'A');
        data[0] = '\x01';
        viewer.SetData(data);
        viewer.show();
        viewer.grab();
        QCOMPARE(viewer.RowCount(), (1 << 20) / 16);
        QCOMPARE(viewer.LastPaintedFirst(), 0);
        QVERIFY2(viewer.LastPaintedCount() > 0 && viewer.LastPaintedCount() < 40,
                 qPrintable(QString::number(viewer.LastPaintedCount())));
        // The first byte 0x01 is not printable and shows as a dot in the text column.
        QCOMPARE(viewer.RowText(0),
                 QStringLiteral("00000000  01 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41  .AAAAAAAAAAAAAAA"));
        QByteArray tail("xyz");
        viewer.SetData(QByteArray(16, '\0') + tail);
        // A full row of 16 bytes takes 47 characters of hex; three bytes take 8 ("78 79 7A"), so
        // 39 spaces pad the column before the text part.
        QCOMPARE(viewer.RowText(1), QStringLiteral("00000010  78 79 7A") + QString(39, u' ') + QStringLiteral("  xyz"));
    }
};

QV_UI_TEST_MAIN(FieldEditorTest)
#include "fieldeditor_test.moc"
