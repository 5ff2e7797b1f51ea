// The Xml view in the field editor on live SQLite large objects: the tree
// and attribute list of a document, a rename and an attribute move saved
// with Yes, the root rule's message, looking around writes nothing, a
// value that is not XML shows why and no stale tree, names and comments the
// document cannot hold are refused, and typed source is applied on leaving.
#include "data/UDataSet.h"
#include "data/UDataSource.h"
#include "gui/UScreenshot.h"
#include "gui/UXmlEditor.h"
#include "gui/UXmlModels.h"
#include "platform/dac/UniConnection.h"
#include "support/FieldViewFixture.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnv.h"
#include "support/UiTestMain.h"
#include "support/XmlViewUser.h"
#include "ui/fieldeditor/UCommonFieldEditForm.h"
#include "ui/fieldeditor/UDBViewFormSelector.h"
#include "ui/fieldeditor/UTessaly.h"
#include "ui/fieldeditor/UXmlDBViewForm.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

// Drives the field editor's Xml page on rows of a SQLite table and checks what the tree, the
// attribute list and the source pane show, which prompts come up, and the bytes that end up
// stored. initTestCase writes seven rows: a small document, text that is not XML, two nulls, a
// document declared as ISO-8859-1, a 100,000-level nest and a value full of references and blanks.
// Before each test, init writes the Mixed value back to row 5 and reopens the dataset; onMixed
// opens the editor on that row. Each test scripts its prompts before opening the editor and
// compares stored() after the editor has closed. A test that writes any other row puts that row
// back itself.
class XmlDBViewFormTest : public QObject {
    Q_OBJECT
    SqliteFieldFixture m_f;

    // Each level adds "<e>" and "</e>", 7 characters, so the root element's source is DeepLevels *
    // 7 = 700,000 characters long.
    static constexpr int DeepLevels = 100000;
    // The root carries attributes p and q, and its children are a comment (tree row 0) and element
    // b (tree row 1); many tests rely on that order.
    static inline const QByteArray Mixed = "<a p=\"1\" q=\"2\"><!--note--><b>1</b></a>";
    // References, blanks and line ends a careless writer would change.
    static inline const QByteArray Untouched =
        "<!DOCTYPE r [<!ENTITY co \"Company Ltd\">]><r><a>&co; and more</a><p>Hello <b>big</b> <i>world</i></p>"
        "<c k=\"1&#9;2&#10;3\">x&#13;\r\ny</c><t>x</t></r>";

    // Reads the value with its own query, so it shows what was written to the table and not what
    // the editor displays.
    QByteArray stored(int id)
    {
        return m_f.stored(QStringLiteral("select b from t where id = %1").arg(id)).toByteArray();
    }
    // Element b (the root's second child) selected, and the focus in its
    // source pane as a click puts it there.
    static QPlainTextEdit *sourceOfB(TXmlDBViewForm *view)
    {
        auto *tree = view->Tree()->model();
        view->Tree()->setFocus(Qt::MouseFocusReason);
        // Row 1 under the root is b in Mixed. The tree gets the focus first, so that the source
        // pane gets it after b's source has been filled in.
        view->Tree()->setCurrentIndex(tree->index(1, 0, tree->index(0, 0)));
        view->Source()->setFocus(Qt::MouseFocusReason);
        return view->Source();
    }
    // Typed right after the element's name: "<b" + text + ...
    static void typeAfterName(QPlainTextEdit *pane, const QString &text)
    {
        // Home, then Right twice, puts the cursor after "<b". That holds only for a one-letter
        // name on the pane's first line.
        QTest::keyClick(pane, Qt::Key_Home);
        QTest::keyClick(pane, Qt::Key_Right);
        QTest::keyClick(pane, Qt::Key_Right);
        QTest::keyClicks(pane, text);
    }
    // The last two characters taken away: "<b>1</b>" becomes "<b>1</".
    static void cutShort(QPlainTextEdit *pane)
    {
        // End goes to the end of the line. On the one-line source of b this is the end of the
        // text, so the two backspaces take away "b>".
        QTest::keyClick(pane, Qt::Key_End);
        QTest::keyClick(pane, Qt::Key_Backspace);
        QTest::keyClick(pane, Qt::Key_Backspace);
    }
    // The editor open on the Mixed value (row 5), its window active and the
    // Xml page shown; closed when body returns.
    void onMixed(const std::function<void(TXmlDBViewForm *, TCommonFieldEditForm *)> &body)
    {
        // init has just reopened the dataset and written Mixed to row 5, so this record holds
        // Mixed each time.
        m_f.ds->SetRecNo(5);
        FieldEditorOn editor(m_f);
        // The editor window is activated before the body runs, because the focus changes and key
        // events in the tests need an active window.
        whileEditorOpen(&editor, [&](TCommonFieldEditForm *w) {
            activate(w);
            body(xmlPage(editor, w), w);
        });
    }
    // A menu as "text/enabled" per item, "-" for a separator, submenus in brackets.
    static QStringList items(const QMenu *menu)
    {
        QStringList out;
        // Recursive: a submenu's items appear inside brackets after its text, and "/off" and "/on"
        // mark disabled and checked items.
        for (QAction *a : menu->actions()) {
            if (a->isSeparator())
                out << QStringLiteral("-");
            else if (a->menu())
                out << a->text() + '[' + items(a->menu()).join(',') + ']';
            else
                out << a->text() + (a->isEnabled() ? QString() : QStringLiteral("/off"))
                        + (a->isChecked() ? QStringLiteral("/on") : QString());
        }
        return out;
    }
private slots:
    void initTestCase()
    {
        m_f.create(QStringLiteral("xmlview"), QStringLiteral("x.db"));
        // The values are put into single-quoted SQL literals, so none of them may hold a single
        // quote; Mixed, Untouched and the deep nest hold none.
        m_f.conn->ExecSQL(
            QStringLiteral("insert into t (id, b) values (1, cast('<a><b>1</b><c x=\"2\"/></a>' as blob)),"
                           " (2, cast('not xml at all' as blob)), (3, null),"
                           " (4, cast('<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>x</a>' as blob)),"
                           " (5, null)"));
        QByteArray deep;
        for (int i = 0; i < DeepLevels; ++i)
            deep += "<e>";
        for (int i = 0; i < DeepLevels; ++i)
            deep += "</e>";
        m_f.conn->ExecSQL(
            QStringLiteral("insert into t (id, b) values (6, cast('%1' as blob))").arg(QString::fromLatin1(deep)));
        m_f.conn->ExecSQL(
            QStringLiteral("insert into t (id, b) values (7, cast('%1' as blob))").arg(QString::fromUtf8(Untouched)));
        // The dataset is opened and bound to the fixture's grid only after every row exists.
        m_f.bind();
    }
    // Drops the fixture's window before the test object is torn down.
    void cleanupTestCase() { m_f.window.reset(); }
    void init()
    {
        m_f.conn->ExecSQL(
            QStringLiteral("update t set b = cast('%1' as blob) where id = 5").arg(QString::fromUtf8(Mixed)));
        m_f.ds->Close();
        // Close and reopen with the same ordered query, so the dataset reads the rewritten row 5
        // and starts on its first record again.
        m_f.ds->SetSQL(QStringLiteral("select id, b from t order by id"));
        m_f.ds->Open();
    }

    void showsTheDocumentAndLookingWritesNothing()
    {
        // No answer is scripted, so any prompt would count as a call, and the end of the test
        // checks that none came.
        ScriptedPrompts prompts; // no question may come
        FieldEditorOn editor(m_f);
        QStringList top, children, attrs;
        QString source;
        whileEditorOpen(&editor, [&](TCommonFieldEditForm *w) {
            TXmlDBViewForm *view = xmlPage(editor, w);
            QVERIFY(view);
            auto *tree = view->Tree()->model();
            // Rows read as name=text. The names show capitalised, while stored(1) shows that the
            // bytes keep them lower case.
            top = rows(tree);
            const QModelIndex a = tree->index(0, 0);
            children = rows(tree, a);
            // Selecting c (row 1 under a) fills the attribute list and the source pane with c's
            // attribute and markup.
            view->Tree()->setCurrentIndex(tree->index(1, 0, a));
            attrs = rows(view->AttributeList()->model());
            source = view->Source()->toPlainText();
            // Key_Up only moves the selection. The test then expects no question on closing and
            // the stored bytes unchanged.
            QTest::keyClick(view->Tree(), Qt::Key_Up); // navigation is no edit
            // The picture is taken only when QV_SCREENSHOT_DIR is set, so a normal run writes no
            // file.
            if (const QString folder = qEnvironmentVariable("QV_SCREENSHOT_DIR"); !folder.isEmpty())
                SaveScreenshot(w, folder + QStringLiteral("/field-editor-xml.png"));
        });
        QCOMPARE(top, QStringList{"A="});
        QCOMPARE(children, (QStringList{"B=1", "C="}));
        QCOMPARE(attrs, QStringList{"X=2"});
        QCOMPARE(source, QStringLiteral("<c x=\"2\"/>"));
        QCOMPARE(prompts->Calls.size(), 0);
        QCOMPARE(stored(1), QByteArray("<a><b>1</b><c x=\"2\"/></a>"));
    }

    void aRenameAndAnAttributeMoveAreSavedWithYes()
    {
        ScriptedPrompts prompts;
        FieldEditorOn editor(m_f);
        // One Yes is queued for the save question that the edits below bring on closing.
        prompts->ExpectQuestion(QMessageBox::Yes);
        whileEditorOpen(&editor, [&](TCommonFieldEditForm *w) {
            TXmlDBViewForm *view = xmlPage(editor, w);
            auto *tree = view->Tree()->model();
            const QModelIndex c = tree->index(1, 0, tree->index(0, 0));
            view->Tree()->setCurrentIndex(c);
            // setData on the tree model renames c to d, as an edit typed in the tree would.
            QVERIFY(tree->setData(c, QStringLiteral("d")));
            view->acAttributeAdd->trigger();
            // After the add, the list is [x, attribute]. Row 1 is the new attribute, and moving it
            // up gives [attribute, x], the order stored below.
            view->AttributeList()->setCurrentIndex(view->AttributeList()->model()->index(1, 0));
            view->acAttributeUp->trigger();
        });
        QCOMPARE(prompts->Last().text, QStringLiteral("Save Changes?"));
        QCOMPARE(stored(1), QByteArray("<a><b>1</b><d attribute=\"\" x=\"2\"/></a>"));
        // init resets only row 5, so this test writes row 1 back for the tests that read it.
        m_f.conn->ExecSQL(QStringLiteral("update t set b = cast('<a><b>1</b><c x=\"2\"/></a>' as blob) where id = 1"));
    }

    void theRootRuleIsTold()
    {
        ScriptedPrompts prompts;
        FieldEditorOn editor(m_f);
        // One warning is expected: the insert before the root. Deleting the root brings no prompt
        // and changes nothing.
        prompts->Expect(TPromptKind::Warning);
        whileEditorOpen(&editor, [&](TCommonFieldEditForm *w) {
            TXmlDBViewForm *view = xmlPage(editor, w);
            // Row 0 at the top of the tree is the root element of row 1's value.
            view->Tree()->setCurrentIndex(view->Tree()->model()->index(0, 0));
            view->acElementInsertBefore->trigger();
            view->acElementDelete->trigger(); // the root element stays
        });
        QCOMPARE(prompts->Last().text, QStringLiteral("You cannot insert another root element!"));
        QCOMPARE(stored(1), QByteArray("<a><b>1</b><c x=\"2\"/></a>"));
    }

    // Typed in a Latin-1 document: a character beyond Latin-1 is kept as a
    // character reference in text; in a name it is refused before anything
    // is written.
    void aLatin1DocumentKeepsATypedCharacter()
    {
        ScriptedPrompts prompts;
        prompts->Expect(TPromptKind::Warning);
        prompts->ExpectQuestion(QMessageBox::Yes);
        // Row 4 declares ISO-8859-1. Its root element is row 1 at the top of the tree, so row 0
        // there is taken by another node.
        m_f.ds->SetRecNo(4);
        FieldEditorOn editor(m_f);
        bool editingAfterRefusal = true;
        qsizetype toldBeforeText = -1;
        whileEditorOpen(&editor, [&](TCommonFieldEditForm *w) {
            activate(w);
            TXmlDBViewForm *view = xmlPage(editor, w);
            QTreeView *tree = view->Tree();
            // Column 0 holds the element name. The euro sign cannot be written in a Latin-1 name,
            // so the warning comes before anything is written.
            typeInto(tree, tree->model()->index(1, 0), QStringLiteral("pr\u20acis"));
            // QTRY_COMPARE waits on the event loop, because the refusal box can come after the
            // edit has ended.
            QTRY_COMPARE(prompts->Calls.size(), 1);
            // A dataset back in dsBrowse means the refused name never started an edit of the
            // record.
            editingAfterRefusal = m_f.ds->State() != TDataSetState::dsBrowse;
            toldBeforeText = prompts->Calls.size();
            // Column 1 holds the element's text. In text, the same sign is stored as a character
            // reference, &#8364;, as the expected bytes show.
            typeInto(tree, tree->model()->index(1, 1), QStringLiteral("price \u20ac 5"));
        });
        QCOMPARE(prompts->Calls.at(0).text,
                 QStringLiteral("\"pr\u20acis\" cannot be written: this document's encoding, ISO-8859-1, cannot hold "
                                "\"\u20ac\" (U+20AC) in a name."));
        QVERIFY(!editingAfterRefusal);
        QCOMPARE(toldBeforeText, 1);
        QCOMPARE(prompts->Last().text, QStringLiteral("Save Changes?"));
        QCOMPARE(stored(4), QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>price &#8364; 5</a>"));
        // Row 4 is written back for any later test, because init resets only row 5.
        m_f.conn->ExecSQL(
            QStringLiteral("update t set b = cast('<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>x</a>' "
                           "as blob) where id = 4"));
    }

    void aValueThatIsNotXmlShowsNoStaleTree()
    {
        ScriptedPrompts prompts;
        FieldEditorOn editor(m_f);
        QList<int> counts;
        QString source = QStringLiteral("unset");
        whileEditorOpen(&editor, [&](TCommonFieldEditForm *w) {
            TXmlDBViewForm *view = xmlPage(editor, w);
            // The dataset starts on row 1, whose document has one top-level row, the root; that
            // gives the first count of 1.
            view->Tree()->setCurrentIndex(view->Tree()->model()->index(0, 0));
            counts << view->Tree()->model()->rowCount();
            // actNext moves to row 2, which is not XML. The tree and the attribute list must then
            // be empty, with nothing left from row 1.
            w->actNext->trigger();
            counts << view->Tree()->model()->rowCount() << view->AttributeList()->model()->rowCount();
            // The result is thrown away: the call only brings the Xml page back. The same view
            // object is then read for its source message.
            xmlPage(editor, w); // the view choice went to Hex
            source = view->Source()->toPlainText();
            // Row 3 is null, and its tree must be empty too.
            w->actNext->trigger();
            counts << view->Tree()->model()->rowCount();
        });
        QCOMPARE(counts, (QList<int>{1, 0, 0, 0}));
        QCOMPARE(source, QStringLiteral("(The value has no root element.)"));
        QCOMPARE(prompts->Calls.size(), 0);
        QCOMPARE(stored(2), QByteArray("not xml at all"));
    }

    void namesAndCommentsTheDocumentCannotHoldAreRefused_data()
    {
        QTest::addColumn<bool>("inAttributes");
        // For the tree, this is a row under the root: 0 is the comment and 1 is b. For the
        // attribute list, it is the attribute row: 0 is p.
        QTest::addColumn<int>("row"); // a child of the root element in the tree; an attribute row of it
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        // Each row gives the typed text and the exact message the warning must show.
        QTest::newRow("element name with a blank") << false << 1 << 0 << "b c"
                                                   << "\"b c\" is not a valid element name.";
        QTest::newRow("element name starting with a digit") << false << 1 << 0 << "1b"
                                                            << "\"1b\" is not a valid element name.";
        QTest::newRow("element name with a colon and a quote") << false << 1 << 0 << "b\""
                                                               << "\"b\"\" is not a valid element name.";
        // Column 1 of the comment row holds its text. Both comment rules, "--" inside and "-" at
        // the end, give one message.
        QTest::newRow("comment holding --")
            << false << 0 << 1 << "x--y"
            << "The comment \"x--y\" cannot be written: a comment cannot hold \"--\" or end with \"-\".";
        QTest::newRow("comment ending with -")
            << false << 0 << 1 << "x-"
            << "The comment \"x-\" cannot be written: a comment cannot hold \"--\" or end with \"-\".";
        QTest::newRow("attribute name with a blank") << true << 0 << 0 << "p x"
                                                     << "\"p x\" is not a valid attribute name.";
        QTest::newRow("attribute name with <") << true << 0 << 0 << "p<"
                                               << "\"p<\" is not a valid attribute name.";
        // Renaming p to q would make two attributes named q, so the rename is refused.
        QTest::newRow("attribute name taken") << true << 0 << 0 << "q"
                                              << "The element already has an attribute \"q\".";
    }

    void namesAndCommentsTheDocumentCannotHoldAreRefused()
    {
        QFETCH(bool, inAttributes);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        ScriptedPrompts prompts; // no save question: nothing was written
        prompts->Expect(TPromptKind::Warning);
        QStringList shown;
        onMixed([&](TXmlDBViewForm *view, TCommonFieldEditForm *) {
            auto *tree = view->Tree()->model();
            const QModelIndex a = tree->index(0, 0);
            view->Tree()->setCurrentIndex(a);
            QAbstractItemView *target =
                inAttributes ? static_cast<QAbstractItemView *>(view->AttributeList()) : view->Tree();
            // The attribute list is a flat table, so its index has no parent; tree rows hang under
            // the root, a.
            typeInto(target, target->model()->index(row, column, inAttributes ? QModelIndex() : a), typed);
            QTRY_COMPARE(prompts->Calls.size(), 1);
            // Selecting the root again refills its children and its attribute list, so "shown"
            // reads what the view holds after the refusal.
            view->Tree()->setCurrentIndex(a);
            shown = rows(tree, a) + rows(view->AttributeList()->model());
        });
        QCOMPARE(prompts->Last().text, message);
        // The box title is checked as well as its text.
        QCOMPARE(prompts->Last().title, QStringLiteral("Quorvane"));
        // Everything is shown as before the refused edit, and the last check finds the stored
        // bytes unchanged.
        QCOMPARE(shown, (QStringList{"Comment=note", "B=1", "P=1", "Q=2"}));
        QCOMPARE(stored(5), Mixed);
    }

    void aValidNameTypedInTheTreeIsSaved()
    {
        ScriptedPrompts prompts;
        prompts->ExpectQuestion(QMessageBox::Yes);
        onMixed([&](TXmlDBViewForm *view, TCommonFieldEditForm *) {
            const QModelIndex a = view->Tree()->model()->index(0, 0);
            // The name holds a prefix colon, a hyphen, a digit, a dot and an underscore, and all
            // of them are accepted in a name.
            typeInto(view->Tree(), view->Tree()->model()->index(1, 0, a), QStringLiteral("x:b-2._"));
            // Single hyphens with blanks around them keep within the comment rules checked by the
            // refusal test.
            typeInto(view->Tree(), view->Tree()->model()->index(0, 1, a), QStringLiteral("a - b"));
            view->Tree()->setCurrentIndex(a);
            // Row 1, column 1 of the list is q's value. Its <, & and " are stored escaped, as
            // &lt;, &amp; and &quot;.
            typeInto(view->AttributeList(), view->AttributeList()->model()->index(1, 1), QStringLiteral("<&\""));
        });
        QCOMPARE(prompts->Last().text, QStringLiteral("Save Changes?"));
        QCOMPARE(stored(5), QByteArray("<a p=\"1\" q=\"&lt;&amp;&quot;\"><!--a - b--><x:b-2._>1</x:b-2._></a>"));
    }

    // One element typed into: every other byte of the value is stored as
    // it was (a declared entity, the blank between two inline elements,
    // character references for a tab, a line end and a CR, a raw CR LF).
    void anEditStoresTheRestOfTheValueAsItWas()
    {
        ScriptedPrompts prompts;
        prompts->ExpectQuestion(QMessageBox::Yes);
        // Row 7 holds Untouched. The root r is row 1 at the top of the tree, so row 0 there is
        // taken by the DOCTYPE.
        m_f.ds->SetRecNo(7);
        FieldEditorOn editor(m_f);
        QStringList shown;
        whileEditorOpen(&editor, [&](TCommonFieldEditForm *w) {
            activate(w);
            TXmlDBViewForm *view = xmlPage(editor, w);
            auto *tree = view->Tree()->model();
            const QModelIndex r = tree->index(1, 0);
            shown = rows(tree, r);
            // Row 3 under r is element t, and column 1 is its text. That is the only change made.
            typeInto(view->Tree(), tree->index(3, 1, r), QStringLiteral("y"));
        });
        // The rows show the text as stored: the entity reference as written, p's two blanks, and
        // c's CR LF.
        QCOMPARE(shown, (QStringList{"A=&co; and more", "P=Hello  ", "C=x\r\ny", "T=x"}));
        QCOMPARE(prompts->Last().text, QStringLiteral("Save Changes?"));
        QByteArray expected = Untouched;
        // Every byte except t's text must match Untouched.
        QCOMPARE(stored(7), expected.replace("<t>x</t>", "<t>y</t>"));
    }

    void typedSourceIsAppliedOnLeavingWithoutMovingTheCursor()
    {
        ScriptedPrompts prompts;
        prompts->ExpectQuestion(QMessageBox::Yes);
        QString whileTyping, afterLeaving;
        int cursor = -1;
        bool editingWhileTyping = true;
        onMixed([&](TXmlDBViewForm *view, TCommonFieldEditForm *) {
            QPlainTextEdit *pane = sourceOfB(view);
            // Well-formed after the first blank, and after each attribute.
            typeAfterName(pane, QStringLiteral(" x=\"1\" y=\"2\""));
            // While the user types, the pane keeps the text as typed and nothing is applied or
            // rewritten.
            whileTyping = pane->toPlainText();
            cursor = pane->textCursor().position();
            // A dataset still in dsBrowse means typing alone has not started an edit of the
            // record.
            editingWhileTyping = m_f.ds->State() != TDataSetState::dsBrowse;
            // Moving the focus to the tree is the leaving that applies the typed source.
            view->Tree()->setFocus(Qt::MouseFocusReason);
            afterLeaving = pane->toPlainText();
        });
        QCOMPARE(whileTyping, QStringLiteral("<b x=\"1\" y=\"2\">1</b>"));
        // The cursor stays where typing left it: 2 for "<b" plus the 12 typed characters gives 14.
        QCOMPARE(cursor, 14);
        QVERIFY(!editingWhileTyping); // nothing written yet
        QCOMPARE(afterLeaving, QStringLiteral("<b x=\"1\" y=\"2\">1</b>"));
        QCOMPARE(stored(5), QByteArray("<a p=\"1\" q=\"2\"><!--note--><b x=\"1\" y=\"2\">1</b></a>"));
    }

    void sourceAppliedOnRequestOrRefusedWhenBroken()
    {
        ScriptedPrompts prompts;
        prompts->Expect(TPromptKind::Warning);
        prompts->ExpectQuestion(QMessageBox::Yes);
        QString keptBroken, applied;
        int cursor = -1;
        bool editingBroken = true;
        onMixed([&](TXmlDBViewForm *view, TCommonFieldEditForm *) {
            QPlainTextEdit *pane = sourceOfB(view);
            // NoWrap keeps each source line whole, so Home and End act on real lines.
            QCOMPARE(pane->lineWrapMode(), QPlainTextEdit::NoWrap); // source lines as they are
            cutShort(pane);
            // Leaving with "<b>1</" in the pane is refused with one warning. The text stays, and
            // the record is not edited.
            view->Tree()->setFocus(Qt::MouseFocusReason);
            keptBroken = pane->toPlainText();
            editingBroken = m_f.ds->State() != TDataSetState::dsBrowse;
            pane->setFocus(Qt::MouseFocusReason);
            // The cursor is still at the end, so typing "b>" makes "<b>1</b>" again; the attribute
            // then goes in after the name.
            QTest::keyClicks(pane, QStringLiteral("b>"));
            typeAfterName(pane, QStringLiteral(" k=\"v\""));
            // Ctrl+Return applies the source without leaving the pane.
            QTest::keyClick(pane, Qt::Key_Return, Qt::ControlModifier);
            applied = pane->toPlainText();
            cursor = pane->textCursor().position();
        });
        QVERIFY2(prompts->Calls.at(0).text.startsWith(QStringLiteral("The source is not one well-formed element: ")),
                 qPrintable(prompts->Calls.at(0).text));
        QCOMPARE(keptBroken, QStringLiteral("<b>1</"));
        QVERIFY(!editingBroken);
        QCOMPARE(applied, QStringLiteral("<b k=\"v\">1</b>"));
        // The cursor stays after the typed attribute: 2 + 6 = 8.
        QCOMPARE(cursor, 8);
        QCOMPARE(stored(5), QByteArray("<a p=\"1\" q=\"2\"><!--note--><b k=\"v\">1</b></a>"));
    }

    // A click on another element with broken source in the pane: the box
    // says why once, and the text stays with its element (the click went on
    // and the pane was refilled with the other element's source).
    void aClickOnAnotherElementKeepsBrokenSource()
    {
        ScriptedPrompts prompts;
        prompts->Expect(TPromptKind::Warning);
        prompts->ExpectQuestion(QMessageBox::Yes);
        QString kept;
        bool stayedOnB = false;
        onMixed([&](TXmlDBViewForm *view, TCommonFieldEditForm *) {
            QTreeView *treeView = view->Tree();
            auto *tree = treeView->model();
            const QModelIndex b = tree->index(1, 0, tree->index(0, 0));
            treeView->setCurrentIndex(b);
            QPlainTextEdit *pane = view->Source();
            // A click on the pane's viewport gives it the focus as a user's click would.
            QTest::mouseClick(pane->viewport(), Qt::LeftButton);
            cutShort(pane);
            // A click on the root row leaves the pane with broken source. The warning comes once,
            // and the selection stays on b.
            QTest::mouseClick(treeView->viewport(), Qt::LeftButton, {},
                              treeView->visualRect(tree->index(0, 0)).center());
            // Lets the queued focus and selection events run before the pane and the current row
            // are read.
            QCoreApplication::processEvents();
            kept = pane->toPlainText();
            stayedOnB = treeView->currentIndex() == b;
            pane->selectAll();
            // Replacing the whole text with well-formed markup and pressing Ctrl+Return is what
            // gets written.
            QTest::keyClicks(pane, QStringLiteral("<b>2</b>"));
            QTest::keyClick(pane, Qt::Key_Return, Qt::ControlModifier);
        });
        QCOMPARE(prompts->Calls.size(), 2); // the refusal and "Save Changes?"
        QVERIFY(prompts->Calls.at(0).text.startsWith(QStringLiteral("The source is not one well-formed element: ")));
        QCOMPARE(kept, QStringLiteral("<b>1</"));
        QVERIFY(stayedOnB);
        QCOMPARE(stored(5), QByteArray("<a p=\"1\" q=\"2\"><!--note--><b>2</b></a>"));
    }

    // Well-formed source still in the pane when a click selects an element
    // inside the one it replaces (the pane lost the focus to a popup, so it
    // was not applied then): applied, and the new element stays selected, as
    // the clicked one went with the old element.
    void sourceAppliedByAClickInsideItsElement()
    {
        ScriptedPrompts prompts;
        prompts->ExpectQuestion(QMessageBox::Yes);
        QString currentName, pane, outsideName;
        bool topRowSelected = false;
        onMixed([&](TXmlDBViewForm *view, TCommonFieldEditForm *) {
            QTreeView *treeView = view->Tree();
            auto *tree = treeView->model();
            treeView->setCurrentIndex(tree->index(0, 0));
            QPlainTextEdit *source = view->Source();
            source->setFocus(Qt::MouseFocusReason);
            source->selectAll();
            QTest::keyClicks(source, QStringLiteral("<a p=\"1\" q=\"2\"><!--note--><b>7</b></a>"));
            // Popup focus takes the focus away without applying the source, so the typed text is
            // still pending when the click comes.
            treeView->setFocus(Qt::PopupFocusReason);
            // The click lands on b inside a, the element that the typed source replaces. Applying
            // rebuilds a, so the selection stays on the new a.
            QTest::mouseClick(treeView->viewport(), Qt::LeftButton, {},
                              treeView->visualRect(tree->index(1, 0, tree->index(0, 0))).center());
            QCoreApplication::processEvents();
            currentName = QString::fromUtf8(view->XmlEditor()->CurrentNode().name());
            pane = source->toPlainText();

            // An element outside the one replaced is selected as clicked.
            treeView->setCurrentIndex(tree->index(1, 0, tree->index(0, 0)));
            source->setFocus(Qt::MouseFocusReason);
            source->selectAll();
            QTest::keyClicks(source, QStringLiteral("<b>8</b>"));
            treeView->setFocus(Qt::PopupFocusReason);
            QTest::mouseClick(treeView->viewport(), Qt::LeftButton, {},
                              treeView->visualRect(tree->index(0, 0)).center());
            QCoreApplication::processEvents();
            outsideName = QString::fromUtf8(view->XmlEditor()->CurrentNode().name());
            const QModelIndex selected = treeView->currentIndex();
            // An index with a valid row and no valid parent is a top-level row, the root a.
            topRowSelected = selected.isValid() && !selected.parent().isValid();
        });
        QCOMPARE(currentName, QStringLiteral("a"));
        QCOMPARE(pane, QStringLiteral("<a p=\"1\" q=\"2\"><!--note--><b>7</b></a>"));
        QCOMPARE(outsideName, QStringLiteral("a"));
        QVERIFY(topRowSelected);
        // Only the closing save question comes; both clicks applied the source with no refusal.
        QCOMPARE(prompts->Calls.size(), 1); // "Save Changes?"
        QCOMPARE(stored(5), QByteArray("<a p=\"1\" q=\"2\"><!--note--><b>8</b></a>"));
    }

    // A command refills the source pane: typed source goes in first, or the
    // command is refused with the parser's word and the typed text stays.
    void typedSourceGoesInBeforeACommand_data()
    {
        // "menu" opens Edit with the mouse and "keys" opens it with Alt+E. Any other value is an
        // action's object name, and its tool-bar button gets clicked.
        QTest::addColumn<QString>("command"); // a tool button's action, or Edit > Add Comment... by "menu" or "keys"
        QTest::addColumn<bool>("broken");     // the typed source is cut short
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<QString>("pane");
        // Move Up puts b, with its typed attribute, before the comment, so the typed source went
        // in before the move.
        QTest::newRow("Move Up") << "acElementUp" << false
                                 << QByteArray("<a p=\"1\" q=\"2\"><b k=\"typed\">1</b><!--note--></a>")
                                 << "<b k=\"typed\">1</b>";
        QTest::newRow("Add Attribute") << "acAttributeAdd" << false
                                       << QByteArray(
                                              "<a p=\"1\" q=\"2\"><!--note--><b k=\"typed\" attribute=\"\">1</b></a>")
                                       << "<b k=\"typed\" attribute=\"\">1</b>";
        // The new comment goes before the root, and the pane still shows b's source.
        QTest::newRow("Add Comment...") << "menu" << false
                                        << QByteArray(
                                               "<!--by hand--><a p=\"1\" q=\"2\"><!--note--><b k=\"typed\">1</b></a>")
                                        << "<b k=\"typed\">1</b>";
        QTest::newRow("Add Comment... by keys")
            << "keys" << false << QByteArray("<!--by hand--><a p=\"1\" q=\"2\"><!--note--><b k=\"typed\">1</b></a>")
            << "<b k=\"typed\">1</b>";
        // Broken source refuses the command, so the stored value stays Mixed and the cut text
        // stays in the pane.
        QTest::newRow("broken, Add Attribute") << "acAttributeAdd" << true << Mixed << "<b k=\"typed\">1</";
        QTest::newRow("broken, Add Comment...") << "menu" << true << Mixed << "<b k=\"typed\">1</";
        QTest::newRow("broken, Add Comment... by keys") << "keys" << true << Mixed << "<b k=\"typed\">1</";
    }
    void typedSourceGoesInBeforeACommand()
    {
        QFETCH(QString, command);
        QFETCH(bool, broken);
        QFETCH(QByteArray, after);
        QFETCH(QString, pane);
        ScriptedPrompts prompts;
        // Broken source gives only the refusal warning, so no input box and no save question are
        // queued.
        if (broken) {
            prompts->Expect(TPromptKind::Warning); // closing says no more: this box said it drops the text
        } else if (command == "menu" || command == "keys")
            prompts->ExpectText(TPromptKind::InputText, QStringLiteral("by hand"));
        if (!broken)
            prompts->ExpectQuestion(QMessageBox::Yes);
        QString shown;
        bool editing = true;
        qsizetype told = -1;
        onMixed([&](TXmlDBViewForm *view, TCommonFieldEditForm *) {
            QPlainTextEdit *source = sourceOfB(view);
            typeAfterName(source, QStringLiteral(" k=\"typed\""));
            if (broken)
                cutShort(source);
            if (command == "menu") { // Edit > Add Comment... by mouse
                QMenuBar *bar = view->mnuMain;
                // Action 1 on the menu bar is Edit, as the menu test shows.
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(bar->actions().at(1)).center());
                auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                QVERIFY(menu);
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(view->acAddComment).center());
            } else if (command == "keys") { // Alt+E, Enter
                // Alt+E opens Edit, and Return picks its first item, Add Comment....
                QTest::keyClick(source, Qt::Key_E, Qt::AltModifier);
                QWidget *menu = QApplication::activePopupWidget();
                QVERIFY(menu);
                QTest::keyClick(menu, Qt::Key_Return);
            } else {
                auto *a = view->findChild<QAction *>(command);
                QWidget *button = nullptr;
                // Looks for the action's button on every tool bar of the view; if more than one
                // bar shows it, the last one found is clicked.
                for (QToolBar *bar : view->findChildren<QToolBar *>())
                    if (QWidget *b = bar->widgetForAction(a))
                        button = b;
                QVERIFY(button);
                QTest::mouseClick(button, Qt::LeftButton);
            }
            QCoreApplication::processEvents();
            shown = source->toPlainText();
            // A dataset out of dsBrowse means the typed source was applied; with broken source the
            // record is never edited.
            editing = m_f.ds->State() != TDataSetState::dsBrowse;
            told = prompts->Calls.size();
        });
        QCOMPARE(shown, pane);
        QCOMPARE(editing, !broken);
        // The menu paths show the input box, and broken source shows the warning; a tool-bar
        // command applies with no box at all.
        QCOMPARE(told, broken || command == "menu" || command == "keys" ? 1 : 0);
        QCOMPARE(stored(5), after);
        if (broken) {
            QVERIFY2(
                prompts->Calls.at(0).text.startsWith(QStringLiteral("The source is not one well-formed element: ")),
                qPrintable(prompts->Calls.at(0).text));
            QCOMPARE(prompts->Calls.size(), 1);
        }
    }

    // Typed source the editor closes on is dropped, with one box that says
    // so: a refusal told before says what leaving does and is not told again;
    // source not tried yet is refused on closing, saying it is dropped.
    void sourceLeftInThePaneIsDroppedWithOneWord_data()
    {
        QTest::addColumn<QString>("steps"); // e: k="1" applied; r: cut short, Ctrl+Return; c: cut short; a: "x" typed
        QTest::addColumn<QStringList>("boxes"); // how each box ends, in order
        QTest::addColumn<QByteArray>("after");
        const QString kept = QStringLiteral("leaving the value (closing the editor, another record or tab) drops it.");
        const QString dropped = QStringLiteral("The typed source is dropped.");
        // "r": the refusal already said that leaving drops the text, so closing adds no second
        // box.
        QTest::newRow("refused, then closed") << "r" << QStringList{kept} << Mixed;
        // "c": the source was never tried, so closing refuses it and says it is dropped.
        QTest::newRow("never tried, closed") << "c" << QStringList{dropped} << Mixed;
        // "ra": typing after a refusal makes the text new again, so closing says it is dropped.
        QTest::newRow("refused, typed on, closed") << "ra" << QStringList{kept, dropped} << Mixed;
        // "er": the first edit was applied and is saved with Yes, and the later broken source is
        // only refused.
        QTest::newRow("an edit applied, then refused source")
            << "er" << QStringList{kept, QStringLiteral("Save Changes?")}
            << QByteArray("<a p=\"1\" q=\"2\"><!--note--><b k=\"1\">1</b></a>");
    }
    void sourceLeftInThePaneIsDroppedWithOneWord()
    {
        QFETCH(QString, steps);
        QFETCH(QStringList, boxes);
        QFETCH(QByteArray, after);
        ScriptedPrompts prompts;
        // The answers are queued in the order of the boxes: a text ending in a question mark gets
        // Yes, and any other text is a warning.
        for (const QString &box : boxes)
            if (box.endsWith('?'))
                prompts->ExpectQuestion(QMessageBox::Yes);
            else
                prompts->Expect(TPromptKind::Warning);
        QString pane;
        onMixed([&](TXmlDBViewForm *view, TCommonFieldEditForm *) {
            QPlainTextEdit *source = sourceOfB(view);
            for (const QChar step : steps) {
                if (step == 'e')
                    typeAfterName(source, QStringLiteral(" k=\"1\""));
                else if (step == 'a')
                    QTest::keyClicks(source, QStringLiteral("x"));
                else
                    cutShort(source);
                // Ctrl+Return follows only e and r; c and a leave the pane without applying.
                if (step == 'e' || step == 'r')
                    QTest::keyClick(source, Qt::Key_Return, Qt::ControlModifier);
            }
            pane = source->toPlainText();
        });
        // A prompt that nothing had been queued for would be listed in Unexpected.
        QVERIFY2(prompts->Unexpected.isEmpty(), qPrintable(prompts->Unexpected.join('\n')));
        QCOMPARE(prompts->Calls.size(), boxes.size());
        for (qsizetype i = 0; i < boxes.size(); ++i)
            QVERIFY2(prompts->Calls.at(i).text.endsWith(boxes.at(i)), qPrintable(prompts->Calls.at(i).text));
        // Every case ends on the cut "1</", plus the "x" that step a types at the end.
        QVERIFY(pane.endsWith(QStringLiteral("1</") + (steps.endsWith('a') ? QStringLiteral("x") : QString())));
        QCOMPARE(stored(5), after);
    }

    // After the list is refilled, the attribute commands act on the row it
    // shows selected: a new attribute is that row, a moved one stays it.
    void attributeCommandsActOnTheRowShownSelected()
    {
        ScriptedPrompts prompts;
        prompts->ExpectQuestion(QMessageBox::Yes);
        QStringList seen; // the rows, the one shown selected in brackets, after each step
        onMixed([&](TXmlDBViewForm *view, TCommonFieldEditForm *w) {
            view->Tree()->setCurrentIndex(view->Tree()->model()->index(0, 0));
            QTableView *list = view->AttributeList();
            const auto look = [&] {
                QStringList out;
                const QModelIndexList selected = list->selectionModel()->selectedRows();
                for (int r = 0; r < list->model()->rowCount(); ++r) {
                    const QString name = list->model()->index(r, 0).data().toString();
                    out << (selected.size() == 1 && selected.at(0).row() == r ? '[' + name + ']' : name);
                }
                seen << out.join(' ');
            };
            const auto click = [&](QAction *a) {
                QTest::mouseClick(view->findChild<QToolBar *>(QStringLiteral("tbarAttribute"))->widgetForAction(a),
                                  Qt::LeftButton);
            };
            // grab() makes the view lay itself out, so visualRect gives real places for the
            // clicks.
            w->grab(); // laid out, so the rows have their places
            list->setFocus(Qt::MouseFocusReason);
            // Column 1 is clicked, so the click selects P's row without starting to edit its name.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualRect(list->model()->index(0, 1)).center()); // P
            // The new attribute is added at the end and shown selected: "P Q [Attribute]".
            click(view->acAttributeAdd);
            look();
            QTest::keyClick(list, Qt::Key_Delete); // the new attribute
            look();
            // After the deletion no row is shown selected, so this Delete removes nothing and the
            // list stays "P Q".
            QTest::keyClick(list, Qt::Key_Delete); // none is selected: nothing
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualRect(list->model()->index(1, 1)).center()); // Q
            // Q moves up to the top and stays selected: "[Q] P".
            click(view->acAttributeUp);
            look();
            // Up on the first row does nothing. Down then Up gives "[Q] P" again, with the
            // selection following Q.
            click(view->acAttributeUp); // already first
            click(view->acAttributeDown);
            click(view->acAttributeUp);
            look();
            QTest::keyClick(list, Qt::Key_Delete); // Q, shown selected
            look();
        });
        QCOMPARE(seen, (QStringList{"P Q [Attribute]", "P Q", "[Q] P", "[Q] P", "P"}));
        // Only Q was taken away; the added attribute was deleted before closing.
        QCOMPARE(stored(5), QByteArray("<a p=\"1\"><!--note--><b>1</b></a>"));
    }

    // A read-only editor takes no edit in the trees, the source pane or a
    // command; the same editor used again on a value that may change does.
    void aReadOnlyValueTakesNoEdit()
    {
        ScriptedPrompts prompts; // nothing to ask on closing
        m_f.ds->SetRecNo(5);
        FieldEditorOn editor(m_f);
        // The editor itself is made read-only, so no save question may come on closing.
        editor.SetReadOnly(true);
        QString caption, sourceText;
        QStringList openedEditors, enabled, shown;
        bool sourceReadOnly = false;
        whileEditorOpen(&editor, [&](TCommonFieldEditForm *w) {
            activate(w);
            caption = w->windowTitle();
            TXmlDBViewForm *view = xmlPage(editor, w);
            QTreeView *tree = view->Tree();
            const QModelIndex a = tree->model()->index(0, 0);
            tree->setFocus(Qt::MouseFocusReason);
            tree->setCurrentIndex(tree->model()->index(1, 0, a));
            for (QAbstractItemView *v :
                 {static_cast<QAbstractItemView *>(tree), static_cast<QAbstractItemView *>(view->AttributeList())}) {
                // The list shows the attributes of the current tree row, so the root is selected
                // before the list is tried.
                if (v == view->AttributeList())
                    tree->setCurrentIndex(a);
                v->setFocus(Qt::MouseFocusReason);
                // Row 0 is the comment under a in the tree, and p in the list.
                v->setCurrentIndex(v->model()->index(0, 0, v == tree ? a : QModelIndex()));
                QTest::keyClick(v, Qt::Key_F2);
                QTest::keyClicks(v, QStringLiteral("z"));
                // A double-click or F2 that opened an editor would leave a QLineEdit with the
                // focus; that gets recorded and must not happen.
                QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(v->currentIndex()).center());
                if (qobject_cast<QLineEdit *>(QApplication::focusWidget()))
                    openedEditors << v->objectName();
                QTest::keyClick(v, Qt::Key_Delete);
            }
            tree->setCurrentIndex(tree->model()->index(1, 0, a));
            QPlainTextEdit *source = view->Source();
            source->setFocus(Qt::MouseFocusReason);
            QTest::keyClick(source, Qt::Key_End);
            QTest::keyClicks(source, QStringLiteral("typed"));
            QTest::keyClick(source, Qt::Key_Return, Qt::ControlModifier);
            sourceText = source->toPlainText();
            sourceReadOnly = source->isReadOnly();
            // Only plain commands are collected: actions with a submenu, checkable options and
            // actions with no text are left out.
            for (QAction *x : view->findChildren<QAction *>())
                if (x->isEnabled() && !x->text().isEmpty() && !x->isCheckable() && !x->menu())
                    enabled << x->text();
            for (QToolButton *b : view->findChildren<QToolButton *>())
                if (b->isEnabled() && b->isVisible())
                    enabled << b->text();
            tree->setCurrentIndex(a);
            shown = rows(tree->model(), a) + rows(view->AttributeList()->model());
            if (const QString folder = qEnvironmentVariable("QV_SCREENSHOT_DIR"); !folder.isEmpty())
                SaveScreenshot(w, folder + QStringLiteral("/field-editor-xml-readonly.png"));
        });
        QVERIFY2(caption.endsWith(QStringLiteral("  (ReadOnly)")), qPrintable(caption));
        QCOMPARE(openedEditors, QStringList());
        QCOMPARE(sourceText, QStringLiteral("<b>1</b>"));
        QVERIFY(sourceReadOnly);
        QCOMPARE(enabled, QStringList());
        QCOMPARE(shown, (QStringList{"Comment=note", "B=1", "P=1", "Q=2"}));
        // The dataset never left dsBrowse, so nothing was written.
        QCOMPARE(m_f.ds->State(), TDataSetState::dsBrowse);
        QCOMPARE(stored(5), Mixed);

        // Not read-only any more: the same views take edits again.
        editor.SetReadOnly(false);
        prompts->ExpectQuestion(QMessageBox::Yes);
        whileEditorOpen(&editor, [&](TCommonFieldEditForm *w) {
            activate(w);
            TXmlDBViewForm *view = xmlPage(editor, w);
            const QModelIndex a = view->Tree()->model()->index(0, 0);
            typeInto(view->Tree(), view->Tree()->model()->index(1, 0, a), QStringLiteral("d"));
            // Commands are enabled once more.
            QVERIFY(view->acAttributeAdd->isEnabled());
        });
        QCOMPARE(stored(5), QByteArray("<a p=\"1\" q=\"2\"><!--note--><d>1</d></a>"));
    }

    void menusPopupsPicturesAndNamesAsDesigned()
    {
        ScriptedPrompts prompts;
        FieldEditorOn editor(m_f);
        QStringList bar, file, edit, options, tree, attributes, names;
        QList<bool> pictures, extensionShown;
        QWidget *popup = nullptr;
        whileEditorOpen(&editor, [&](TCommonFieldEditForm *w) {
            TXmlDBViewForm *view = xmlPage(editor, w);
            // The menu bar is read in order; the code relies on positions 0, 1 and 2 being File,
            // Edit and Options.
            for (QAction *a : view->mnuMain->actions())
                bar << a->text();
            const QList<QAction *> menus = view->mnuMain->actions();
            file = items(menus.at(0)->menu());
            edit = items(menus.at(1)->menu());
            options = items(menus.at(2)->menu());
            tree = items(view->pmTree);
            attributes = items(view->pmAttributes);
            for (QWidget *widget : {static_cast<QWidget *>(view->Tree()), static_cast<QWidget *>(view->AttributeList()),
                                    static_cast<QWidget *>(view->Source())})
                names << QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
            const QModelIndex a = view->Tree()->model()->index(0, 0);
            view->Tree()->setCurrentIndex(view->Tree()->model()->index(1, 0, a));
            // The root row in the tree and the first attribute row must both carry an icon.
            for (const QModelIndex &i : {a, view->AttributeList()->model()->index(0, 0)})
                pictures << !i.data(Qt::DecorationRole).value<QIcon>().isNull();
            // At the window's designed size every tool bar command is on its bar.
            for (QToolBar *bar : view->findChildren<QToolBar *>()) {
                // Qt's tool bar shows this extension button only when some commands do not fit;
                // hidden means every command is on its bar.
                auto *more = bar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
                extensionShown << (more && more->isVisible());
            }
            // The context-menu key on the tree opens its popup.
            QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(5, 5),
                                  view->Tree()->viewport()->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(view->Tree()->viewport(), &key);
            popup = QApplication::activePopupWidget();
            // The popup is closed so that the editor can close after the body returns.
            if (popup)
                popup->close();
        });
        QCOMPARE(bar, (QStringList{"&File", "&Edit", "&Options"}));
        // Every File command is disabled on this page.
        QCOMPARE(file, (QStringList{"New/off", "Open/off", "Save As.../off", "-", "E&xit/off"}));
        QCOMPARE(edit, (QStringList{"Add Comment...", "Add Stylesheet..."}));
        QCOMPARE(options,
                 (QStringList{"Single elements as attributes", "Hide single elements", "Readable names for nodes/on",
                              "Output in readable format"}));
        QCOMPARE(tree,
                 (QStringList{"Move Up", "Move Down", "-", "Insert Element...[Before Node,After Node,As Sub Node]",
                              "Insert Comment", "Delete Element"}));
        QCOMPARE(attributes, (QStringList{"Add Attribute", "Delete Attribute", "Move Up", "Move Down"}));
        QCOMPARE(names, (QStringList{"Elements", "Attributes", "Element Source"}));
        QCOMPARE(pictures, (QList<bool>{true, true}));
        QCOMPARE(extensionShown, (QList<bool>{false, false}));
        QVERIFY(popup && popup->objectName() == QStringLiteral("pmTree"));
    }

    void theDeleteKeyAndTheMenusByKeyboard()
    {
        ScriptedPrompts prompts;
        prompts->ExpectText(TPromptKind::InputText, QStringLiteral("by hand"));
        prompts->ExpectQuestion(QMessageBox::Yes);
        QStringList after;
        onMixed([&](TXmlDBViewForm *view, TCommonFieldEditForm *) {
            QTreeView *tree = view->Tree();
            const QModelIndex a = tree->model()->index(0, 0);
            tree->setFocus(Qt::OtherFocusReason);
            tree->setCurrentIndex(a);
            // The list gets the focus and its row 0 (p) is made current, so Delete acts on the
            // attribute.
            view->AttributeList()->setFocus(Qt::OtherFocusReason);
            view->AttributeList()->setCurrentIndex(view->AttributeList()->model()->index(0, 0));
            QTest::keyClick(view->AttributeList(), Qt::Key_Delete); // attribute p
            tree->setFocus(Qt::OtherFocusReason);
            // Row 0 under a is the comment, so this Delete removes it.
            tree->setCurrentIndex(tree->model()->index(0, 0, a));
            QTest::keyClick(tree, Qt::Key_Delete); // the comment
            tree->setCurrentIndex(a);
            // Delete on the root does nothing and shows no box; only the input box and the save
            // question are queued.
            QTest::keyClick(tree, Qt::Key_Delete); // the root element stays
            // The root's children and attributes once the two deletions are done.
            after = rows(tree->model(), tree->model()->index(0, 0)) + rows(view->AttributeList()->model());
            // Alt+E, then Enter on its first item: Add Comment...
            QTest::keyClick(tree, Qt::Key_E, Qt::AltModifier);
            QWidget *menu = QApplication::activePopupWidget();
            QVERIFY(menu);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        QCOMPARE(after, (QStringList{"B=1", "Q=2"}));
        QCOMPARE(prompts->Calls.at(0).title, QStringLiteral("Add a comment"));
        QCOMPARE(stored(5), QByteArray("<!--by hand--><a q=\"2\"><b>1</b></a>"));
    }

    void aDeeplyNestedValueSurvivesExpandAll()
    {
        ScriptedPrompts prompts;
        prompts->Expect(TPromptKind::Warning);
        // Row 6 is the 100,000-level nest. The one warning expected is the refusal of readable
        // output.
        m_f.ds->SetRecNo(6);
        FieldEditorOn editor(m_f);
        int expandedLevels = 0;
        QString rootSource, deepestSource, shallowSource;
        bool readable = true, rootWraps = false;
        whileEditorOpen(&editor, [&](TCommonFieldEditForm *w) {
            activate(w);
            TXmlDBViewForm *view = xmlPage(editor, w);
            QTreeView *tree = view->Tree();
            tree->setFocus(Qt::OtherFocusReason);
            tree->setCurrentIndex(tree->model()->index(0, 0));
            rootSource = view->Source()->toPlainText();
            // Wrapping to the widget width lets the long message about too much source be read
            // whole.
            rootWraps = view->Source()->lineWrapMode() == QPlainTextEdit::WidgetWidth; // read whole, not cut off
            // The asterisk key expands the whole tree.
            QTest::keyClick(tree, Qt::Key_Asterisk);
            w->grab(); // laid out and painted
            QModelIndex i = tree->model()->index(0, 0);
            // Counting starts at 1 for the root and goes down through first children while each is
            // expanded and has children, so the loop ends on the deepest row the tree shows.
            for (expandedLevels = 1; tree->isExpanded(i) && tree->model()->rowCount(i) > 0; ++expandedLevels)
                i = tree->model()->index(0, 0, i);
            tree->setCurrentIndex(i);
            tree->scrollTo(i);
            w->grab();
            deepestSource = view->Source()->toPlainText();
            QVERIFY(view->Source()->isReadOnly());
            // What the tree does not draw is held as it stands: not indented, refused with a word.
            view->acOutputReadable->trigger();
            readable = view->acOutputReadable->isChecked();
        });
        // The tree model stops at MaxDepth levels, however deep the document goes.
        QCOMPARE(expandedLevels, TXmlTreeModel::MaxDepth);
        // One line of 700,000 characters is not laid out in the source pane.
        const QString tooLarge = QStringLiteral("(The source of this element is too large to show here: %1 characters. "
                                                "Select an element further down to see and edit its source.)");
        // DeepLevels * 7 = 700,000 characters, written with the locale's digit grouping.
        QCOMPARE(rootSource, tooLarge.arg(QLocale().toString(DeepLevels * 7)));
        QVERIFY(rootWraps);
        // The element at level MaxDepth still holds DeepLevels - MaxDepth + 1 levels of nesting,
        // itself included, at 7 characters each.
        QCOMPARE(deepestSource, tooLarge.arg(QLocale().toString((DeepLevels - TXmlTreeModel::MaxDepth + 1) * 7)));
        // The readable-format option stays unchecked after it is refused.
        QVERIFY(!readable);
        QCOMPARE(prompts->Last().text,
                 QStringLiteral("This document is nested too deeply to be written in readable format."));
    }
};

QV_UI_TEST_MAIN(XmlDBViewFormTest)
#include "xmldbviewform_test.moc"
