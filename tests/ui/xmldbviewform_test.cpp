// The Xml view in the field editor on live SQLite large objects: the tree
// and attribute list of a document, a rename and an attribute move saved
// with Yes, the root rule's message, looking around writes nothing, and a
// value that is not XML shows no stale tree.
#include "platform/dac/UniConnection.h"
#include "platform/gui/UScreenshot.h"
#include "platform/gui/UXmlEditor.h"
#include "platform/gui/UXmlModels.h"
#include "support/FieldViewFixture.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnv.h"
#include "support/UiTestMain.h"
#include "ui/UCommonFieldEditForm.h"
#include "ui/UDBViewFormSelector.h"
#include "ui/UTessaly.h"
#include "ui/UXmlDBViewForm.h"
#include "ui/data/UDataSet.h"
#include "ui/data/UDataSource.h"

#include <QAction>
#include <QDir>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QTreeView>

// Opens the field editor on a SQLite table t with four rows: a small XML document, text that is
// not XML, a null, and a document declared as ISO-8859-1. Each test switches to the Xml page with
// xmlPage, reads the tree and attribute models back as name=value lines with rows, and does its
// steps inside whileEditorOpen. ScriptedPrompts answers or records every question, and stored then
// checks the bytes in the table. init reopens the dataset before each test, and the rename test
// writes row 1 back afterwards, so later tests start from the original document.
class XmlDBViewFormTest : public QObject {
    Q_OBJECT
    SqliteFieldFixture m_f;

    QByteArray stored(int id) { return m_f.stored(QStringLiteral("select b from t where id = %1").arg(id)).toByteArray(); }
    static TXmlDBViewForm *xmlPage(TFieldEditor &editor, TCommonFieldEditForm *w)
    {
        // Switching the tab makes the Xml form the selector's active form; the cast gives null if
        // some other form is active.
        w->pgcData->setCurrentIndex(editor.Selector()->IndexOfFormClass(ViewClass::Xml));
        return qobject_cast<TXmlDBViewForm *>(editor.Selector()->GetActiveForm());
    }
    static QStringList rows(const QAbstractItemModel *m, const QModelIndex &parent = {})
    {
        QStringList out;
        for (int r = 0; r < m->rowCount(parent); ++r)
            out << m->index(r, 0, parent).data().toString() + '=' + m->index(r, 1, parent).data().toString();
        return out;
    }

private slots:
    void initTestCase()
    {
        m_f.create(QStringLiteral("xmlview"), QStringLiteral("x.db"));
        m_f.conn->ExecSQL(QStringLiteral("insert into t (id, b) values (1, cast('<a><b>1</b><c x=\"2\"/></a>' as blob)),"
                                       " (2, cast('not xml at all' as blob)), (3, null),"
                                       " (4, cast('<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>x</a>' as blob))"));
        m_f.bind();
    }
    void cleanupTestCase() { m_f.window.reset(); }
    void init()
    {
        // Reopening rereads any values that earlier tests changed.
        m_f.ds->Close();
        m_f.ds->SetSQL(QStringLiteral("select id, b from t order by id"));
        m_f.ds->Open();
    }

    void showsTheDocumentAndLookingWritesNothing()
    {
        ScriptedPrompts prompts; // no question may come
        FieldEditorOn editor(m_f);
        QStringList top, children, attrs;
        QString source;
        whileEditorOpen(&editor, [&](TCommonFieldEditForm *w) {
            TXmlDBViewForm *view = xmlPage(editor, w);
            QVERIFY(view);
            auto *tree = view->Tree()->model();
            top = rows(tree);
            const QModelIndex a = tree->index(0, 0);
            children = rows(tree, a);
            // Row 1 under the root is c, so the attribute list and the source pane show c with its
            // x attribute.
            view->Tree()->setCurrentIndex(tree->index(1, 0, a));
            attrs = rows(view->AttributeList()->model());
            source = view->Source()->toPlainText();
            QTest::keyClick(view->Tree(), Qt::Key_Up); // navigation is no edit
            if (const QString folder = qEnvironmentVariable("QV_SCREENSHOT_DIR"); !folder.isEmpty())
                SaveScreenshot(w, folder + QStringLiteral("/field-editor-xml.png"));
        });
        QCOMPARE(top, QStringList{"A="});
        QCOMPARE(children, (QStringList{"B=1", "C="}));
        QCOMPARE(attrs, QStringList{"X=2"});
        QCOMPARE(source, QStringLiteral("<c x=\"2\"/>"));
        // No prompt and unchanged bytes show that viewing and moving the selection did not mark
        // the value as changed.
        QCOMPARE(prompts->Calls.size(), 0);
        QCOMPARE(stored(1), QByteArray("<a><b>1</b><c x=\"2\"/></a>"));
    }

    void aRenameAndAnAttributeMoveAreSavedWithYes()
    {
        ScriptedPrompts prompts;
        FieldEditorOn editor(m_f);
        prompts->ExpectQuestion(QMessageBox::Yes);
        whileEditorOpen(&editor, [&](TCommonFieldEditForm *w) {
            TXmlDBViewForm *view = xmlPage(editor, w);
            auto *tree = view->Tree()->model();
            // c is the second child of the root.
            const QModelIndex c = tree->index(1, 0, tree->index(0, 0));
            view->Tree()->setCurrentIndex(c);
            QVERIFY(tree->setData(c, QStringLiteral("d")));
            view->acAttributeAdd->trigger();
            view->AttributeList()->setCurrentIndex(view->AttributeList()->model()->index(1, 0));
            // The added attribute comes second, after x; moving it up puts it first, as the
            // expected saved text shows.
            view->acAttributeUp->trigger();
        });
        // Closing with changes asks this question, which the scripted Yes answers.
        QCOMPARE(prompts->Last().text, QStringLiteral("Save Changes?"));
        QCOMPARE(stored(1), QByteArray("<a><b>1</b><d attribute=\"\" x=\"2\"/></a>"));
        m_f.conn->ExecSQL(QStringLiteral("update t set b = cast('<a><b>1</b><c x=\"2\"/></a>' as blob) where id = 1"));
    }

    void theRootRuleIsTold()
    {
        ScriptedPrompts prompts;
        FieldEditorOn editor(m_f);
        prompts->Expect(TPromptKind::Warning);
        whileEditorOpen(&editor, [&](TCommonFieldEditForm *w) {
            TXmlDBViewForm *view = xmlPage(editor, w);
            view->Tree()->setCurrentIndex(view->Tree()->model()->index(0, 0));
            // Inserting before the root raises the one expected warning.
            view->acElementInsertBefore->trigger();
            view->acElementDelete->trigger(); // the root element stays
        });
        QCOMPARE(prompts->Last().text, QStringLiteral("You cannot insert another root element!"));
        QCOMPARE(stored(1), QByteArray("<a><b>1</b><c x=\"2\"/></a>"));
    }

    void aCharacterLatin1CannotKeepIsWarnedAbout()
    {
        ScriptedPrompts prompts;
        // Row 4 holds the document declared as ISO-8859-1.
        m_f.ds->SetRecNo(4);
        FieldEditorOn editor(m_f);
        prompts->Expect(TPromptKind::Warning);
        prompts->ExpectQuestion(QMessageBox::Yes);
        whileEditorOpen(&editor, [&](TCommonFieldEditForm *w) {
            TXmlDBViewForm *view = xmlPage(editor, w);
            auto *tree = view->Tree()->model();
            // The euro sign has no Latin-1 code, so setting it raises the warning.
            QVERIFY(tree->setData(tree->index(1, 1), QStringLiteral("\u20ac1")));
            QVERIFY(tree->setData(tree->index(1, 1), QStringLiteral("\u20ac2"))); // warned once
        });
        QVERIFY(prompts->Calls.at(0).text.startsWith(QStringLiteral("WARNING: Some characters in this unicode XML document")));
        // The declaration is kept, and the euro of the last value is written as ?, giving ?2.
        QCOMPARE(stored(4), QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>?2</a>"));
        // No pending answers means both the warning and the save question were used.
        QCOMPARE(prompts->Pending(), 0);
    }

    void aValueThatIsNotXmlShowsNoStaleTree()
    {
        ScriptedPrompts prompts;
        FieldEditorOn editor(m_f);
        QList<int> counts;
        // Starts as unset, so the compare below fails if the source is never read.
        QString source = QStringLiteral("unset");
        whileEditorOpen(&editor, [&](TCommonFieldEditForm *w) {
            TXmlDBViewForm *view = xmlPage(editor, w);
            view->Tree()->setCurrentIndex(view->Tree()->model()->index(0, 0));
            counts << view->Tree()->model()->rowCount();
            // Moving to row 2, which is not XML, must empty both models and the source pane
            // instead of keeping row 1's tree.
            w->actNext->trigger();
            counts << view->Tree()->model()->rowCount() << view->AttributeList()->model()->rowCount();
            source = view->Source()->toPlainText();
            // Row 3 is null and must also show an empty tree.
            w->actNext->trigger();
            counts << view->Tree()->model()->rowCount();
        });
        QCOMPARE(counts, (QList<int>{1, 0, 0, 0}));
        QCOMPARE(source, QString());
        QCOMPARE(prompts->Calls.size(), 0);
        // Row 2's text is left as it was.
        QCOMPARE(stored(2), QByteArray("not xml at all"));
    }
};

QV_UI_TEST_MAIN(XmlDBViewFormTest)
#include "xmldbviewform_test.moc"
