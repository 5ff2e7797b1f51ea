// Only what a conforming reader takes is stored from the Xml view, on live
// SQLite values: typed element source it refuses is told and kept in the
// pane, an edit it refuses is not written, a value that is no document is
// shown read-only, and an edit keeps quotes and the blanks around the root.
#include "data/UDataSet.h"
#include "gui/UScreenshot.h"
#include "gui/UXmlEditor.h"
#include "support/FieldViewFixture.h"
#include "support/ScriptedPrompts.h"
#include "support/UiTestMain.h"
#include "support/XmlViewUser.h"

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTreeView>

class XmlViewWellFormedTest : public QObject {
    Q_OBJECT
    SqliteFieldFixture m_f;

    static inline const QByteArray Plain = "<r><t>x</t></r>";
    static inline const QByteArray Trailing = "<r><t>x</t><u>y</u></r>TRAILING";
    // Quotes and the blanks between the declaration, DOCTYPE and root.
    static inline const QByteArray Prolog =
        "<?xml version='1.0'?>\n<!DOCTYPE r>\n\n<r a='1' b=\"2\"><t k='v'>x</t></r>\n";

    QByteArray stored(int id)
    {
        return m_f.stored(QStringLiteral("select b from t where id = %1").arg(id)).toByteArray();
    }

private slots:
    void initTestCase()
    {
        m_f.create(QStringLiteral("xmlwellformed"), QStringLiteral("x.db"));
        for (int id : {8, 9, 10})
            m_f.conn->ExecSQL(QStringLiteral("insert into t (id, b) values (%1, null)").arg(id));
        m_f.bind();
    }
    void cleanupTestCase() { m_f.window.reset(); }
    void init()
    {
        for (const auto &[id, value] : {std::pair{8, Plain}, std::pair{9, Trailing}, std::pair{10, Prolog}})
            m_f.conn->ExecSQL(
                QStringLiteral("update t set b = X'%1' where id = %2").arg(QString::fromLatin1(value.toHex())).arg(id));
        m_f.ds->Close();
        m_f.ds->SetSQL(QStringLiteral("select id, b from t order by id"));
        m_f.ds->Open();
    }

    // Source typed into the pane, Ctrl+Return, Escape: stored only when a
    // conforming reader takes it (with Yes), else refused and kept in the pane.
    void typedSourceIsStoredOnlyWhenWellFormed_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QByteArray>("expected"); // empty: refused
        for (const char *bad : {"<t>a & b</t>", "<t>x]]>y</t>", "<t a=\"x<y\">z</t>", "<t>&#0;</t>", "<t>&#xD800;</t>",
                                "<t>&nope;</t>", "<zz"})
            QTest::newRow(bad) << QString::fromUtf8(bad) << QByteArray();
        QTest::newRow("references and single quotes")
            << "<t a='1'>&amp;&#65;</t>" << QByteArray("<r><t a='1'>&amp;&#65;</t></r>");
    }
    void typedSourceIsStoredOnlyWhenWellFormed()
    {
        QFETCH(QString, source);
        QFETCH(QByteArray, expected);
        ScriptedPrompts prompts;
        if (expected.isEmpty()) {
            prompts->Expect(TPromptKind::Warning); // Ctrl+Return; closing says no more
        } else
            prompts->ExpectQuestion(QMessageBox::Yes);
        QString kept;
        m_f.ds->SetRecNo(1);
        FieldEditorOn editor(m_f);
        whileEditorOpen(&editor, [&](TCommonFieldEditForm *w) {
            activate(w);
            TXmlDBViewForm *view = xmlPage(editor, w);
            auto *tree = view->Tree()->model();
            view->Tree()->setCurrentIndex(tree->index(0, 0, tree->index(0, 0)));
            QPlainTextEdit *pane = view->Source();
            pane->setFocus(Qt::MouseFocusReason);
            pane->selectAll();
            QTest::keyClicks(pane, source);
            QTest::keyClick(pane, Qt::Key_Return, Qt::ControlModifier);
            kept = pane->toPlainText();
            QTest::keyClick(w, Qt::Key_Escape);
        });
        QVERIFY2(prompts->Unexpected.isEmpty(), qPrintable(prompts->Unexpected.join('\n')));
        QCOMPARE(prompts->Pending(), 0);
        QCOMPARE(prompts->Calls.size(), 1);
        QCOMPARE(kept, source);
        if (expected.isEmpty()) {
            QVERIFY2(prompts->Last().text.startsWith(QStringLiteral("The source is not one well-formed element: ")),
                     qPrintable(prompts->Last().text));
            QCOMPARE(stored(8), Plain);
        } else {
            QCOMPARE(stored(8), expected);
        }
    }

    // Whatever edit would leave a document the conforming reader refuses is
    // not stored: a name the editor's own check lets through (newer XML name
    // rules) is told, and the view shows the value again.
    void anEditTheReaderRefusesIsNotStored()
    {
        ScriptedPrompts prompts;
        prompts->Expect(TPromptKind::Warning);
        QStringList after;
        m_f.ds->SetRecNo(1);
        FieldEditorOn editor(m_f);
        whileEditorOpen(&editor, [&](TCommonFieldEditForm *w) {
            activate(w);
            TXmlDBViewForm *view = xmlPage(editor, w);
            auto *tree = view->Tree()->model();
            typeInto(view->Tree(), tree->index(0, 0, tree->index(0, 0)), QStringLiteral("t\u20ac"));
            QTRY_COMPARE(prompts->Calls.size(), 1);
            after = rows(view->Tree()->model(), view->Tree()->model()->index(0, 0));
            QTest::keyClick(w, Qt::Key_Escape);
        });
        QCOMPARE(prompts->Last().text,
                 QStringLiteral("The edit is not written: the document would not be "
                                "well-formed: Invalid XML name (line 1, column 7)."));
        QCOMPARE(after, QStringList{"T=x"});
        QCOMPARE(stored(8), Plain);
    }

    // Text after the root: the value is no document, and the view says so,
    // shows it locked and never writes it.
    void aValueThatIsNotOneDocumentIsShownReadOnly()
    {
        ScriptedPrompts prompts; // no question on closing
        QString notice;
        bool noticeShown = false, editable = true, sourceReadOnly = false, deleteEnabled = true;
        m_f.ds->SetRecNo(2);
        FieldEditorOn editor(m_f);
        whileEditorOpen(&editor, [&](TCommonFieldEditForm *w) {
            activate(w);
            TXmlDBViewForm *view = xmlPage(editor, w);
            auto *label = view->findChild<QLabel *>(QStringLiteral("lblNotice"));
            noticeShown = label && label->isVisible();
            notice = label ? label->text() : QString();
            auto *tree = view->Tree()->model();
            const QModelIndex t = tree->index(0, 1, tree->index(0, 0));
            editable = tree->flags(t) & Qt::ItemIsEditable;
            tree->setData(t, QStringLiteral("z"));
            view->Tree()->setCurrentIndex(t.siblingAtColumn(0));
            sourceReadOnly = view->Source()->isReadOnly();
            deleteEnabled = view->acElementDelete->isEnabled();
            if (const QString folder = qEnvironmentVariable("QV_SCREENSHOT_DIR"); !folder.isEmpty())
                SaveScreenshot(w, folder + QStringLiteral("/field-editor-xml-not-one-document.png"));
            QTest::keyClick(w, Qt::Key_Escape);
        });
        QVERIFY(noticeShown);
        QCOMPARE(notice,
                 QStringLiteral("This value is not one well-formed XML document: Extra content at end of "
                                "document (line 1, column 24). It is shown read-only."));
        QVERIFY(!editable);
        QVERIFY(sourceReadOnly);
        QVERIFY(!deleteEnabled);
        QVERIFY(prompts->Unexpected.isEmpty());
        QCOMPARE(prompts->Calls.size(), 0);
        QCOMPARE(stored(9), Trailing);
    }

    // An edit keeps the quotes of attributes and the blanks around the root.
    void anEditKeepsQuotesAndTheBlanksAroundTheRoot()
    {
        ScriptedPrompts prompts;
        prompts->ExpectQuestion(QMessageBox::Yes);
        m_f.ds->SetRecNo(3);
        FieldEditorOn editor(m_f);
        whileEditorOpen(&editor, [&](TCommonFieldEditForm *w) {
            activate(w);
            TXmlDBViewForm *view = xmlPage(editor, w);
            auto *tree = view->Tree()->model();
            const QModelIndex r = tree->index(tree->rowCount() - 1, 0);
            typeInto(view->Tree(), tree->index(0, 1, r), QStringLiteral("y"));
        });
        QByteArray expected = Prolog;
        QCOMPARE(stored(10), expected.replace(">x<", ">y<"));
    }
};

QV_UI_TEST_MAIN(XmlViewWellFormedTest)
#include "xmlviewwellformed_test.moc"
