// What a conforming XML reader refuses never reaches the document: typed
// element source it does not take is not applied, and a value it does not
// take as one document is shown but never changed.
#include "gui/UXmlEditor.h"
#include "gui/UXmlModels.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// The spy is a member declared after Editor, so it exists before the constructor body calls Load;
// any XmlChanged that Load emits is counted, and the checks for a count of 0 cover loading too.
struct TFixture {
    TXmlEditor Editor;
    QSignalSpy Changed{&Editor, &TXmlEditor::XmlChanged};
    explicit TFixture(const QByteArray &xml) { Editor.Load(xml); }
    void Select(const QModelIndex &i) { Editor.SetCurrent(i); }
};

} // namespace

class XmlWellFormedTest : public QObject {
    Q_OBJECT
private slots:
    // A conforming reader judges typed source, in the document's context:
    // what it refuses leaves the document as it was, byte for byte.
    void sourceAConformingReaderRefusesIsNotApplied_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("source");
        // The exact refusal text the editor must report for this source; an empty value means the
        // source must be applied instead.
        QTest::addColumn<QString>("why"); // empty: applied
        const QByteArray plain = "<r><t>x</t></r>";
        // The internal subset declares only the entity co, so the source is judged against a
        // document with one declared entity.
        const QByteArray declared = "<!DOCTYPE r [<!ENTITY co \"C\">]>\n<r><t>x</t></r>";
        QTest::newRow("bare &") << plain << "<t>a & b</t>"
                                << "Expected '#' or '[a-zA-Z]', but got ' ' (line 1, column 7)";
        QTest::newRow("]]> in text") << plain << "<t>x]]>y</t>"
                                     << "Sequence ']]>' not allowed in content (line 1, column 7)";
        QTest::newRow("< in an attribute") << plain << "<t a=\"x<y\">z</t>"
                                           << "Unexpected '<' (line 1, column 8)";
        QTest::newRow("NUL reference") << plain << "<t>&#0;</t>"
                                       << "Invalid character reference (line 1, column 7)";
        QTest::newRow("surrogate reference") << plain << "<t>&#xD800;</t>"
                                             << "Invalid character reference (line 1, column 11)";
        QTest::newRow("undeclared entity") << plain << "<t>&nope;</t>"
                                           << "Entity 'nope' not declared (line 1, column 9)";
        // The document's DOCTYPE declares co but not nope, so this source fails just as it does in
        // the plain document.
        QTest::newRow("entity another document declares") << declared << "<t>&nope;</t>"
                                                          << "Entity 'nope' not declared (line 1, column 9)";
        QTest::newRow("twice the same attribute") << plain << "<t a='1' a='2'/>"
                                                  << "Attribute 'a' redefined (line 1, column 16)";
        // Accepted only because the surrounding document declares co, which shows that source is
        // judged in the document's context.
        QTest::newRow("declared entity") << declared << "<t>&co;</t>"
                                         << "";
        // The Save comparison below works on raw bytes, so these references must be written back
        // exactly as typed, not expanded.
        QTest::newRow("character references") << plain << "<t a='&#x41;'>&#65;&#x1F600;&amp;</t>"
                                              << "";
    }
    void sourceAConformingReaderRefusesIsNotApplied()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, source);
        QFETCH(QString, why);
        TFixture f(xml);
        auto *tree = f.Editor.TreeModel();
        // The last top-level row is taken as the root r, so the row given to the DOCTYPE in the
        // declared document does not change the choice.
        const QModelIndex r = tree->index(tree->rowCount() - 1, 0);
        // The first child of r is the element <t>x</t> that the source replaces.
        f.Select(tree->index(0, 0, r));
        QString message;
        const bool applied = f.Editor.ApplySource(source, &message);
        if (why.isEmpty()) {
            QVERIFY2(applied, qPrintable(message));
            QByteArray expected = xml;
            // The expected output swaps the original element's text for the typed source, so the
            // rest of the document must come back byte for byte.
            QCOMPARE(f.Editor.Save(), expected.replace("<t>x</t>", source.toUtf8()));
            return;
        }
        QVERIFY(!applied);
        QCOMPARE(message, "The source is not one well-formed element: " + why + '.');
        QCOMPARE(f.Editor.Save(), xml);
        QCOMPARE(f.Changed.count(), 0);
    }

    // What a conforming reader does not take as one document is shown and
    // never changed: an edit would lose what lies around the root.
    void aValueThatIsNotOneDocumentIsReadOnly_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("fault");
        QTest::newRow("text after the root")
            << QByteArray("<r><t>x</t></r>TRAILING") << "Extra content at end of document (line 1, column 16)";
        QTest::newRow("a second root") << QByteArray("<r><t>x</t></r><s/>")
                                       << "Extra content at end of document (line 1, column 19)";
        QTest::newRow("text before the root")
            << QByteArray("T<r><t>x</t></r>") << "Start tag expected (line 1, column 1)";
        QTest::newRow("bare &") << QByteArray("<r><t>a & b</t></r>")
                                << "Expected '#' or '[a-zA-Z]', but got ' ' (line 1, column 10)";
        // For this fault the message has no line and column, unlike the reader's own errors.
        QTest::newRow("not UTF-8") << QByteArray("<r><t>\xe9</t></r>") << "its bytes are not valid UTF-8";
    }
    void aValueThatIsNotOneDocumentIsReadOnly()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, fault);
        TFixture f(xml);
        // The value still loads with its fault, which keeps it viewable even though it cannot be
        // edited.
        QVERIFY(f.Editor.IsLoaded());
        QCOMPARE(f.Editor.Doc().Fault(), fault);
        QVERIFY(f.Editor.ReadOnly());
        auto *tree = f.Editor.TreeModel();
        // Column 1 of the first child of top row 0 is the cell a user would edit.
        const QModelIndex t = tree->index(0, 1, tree->index(0, 0));
        QVERIFY(!(tree->flags(t) & Qt::ItemIsEditable));
        // Besides the missing flag, the model itself refuses a direct setData.
        QVERIFY(!tree->setData(t, QStringLiteral("y")));
        f.Select(t.siblingAtColumn(0));
        // Applying source and adding an attribute must also be refused for the selected element,
        // not just cell edits.
        QVERIFY(!f.Editor.ApplySource(QStringLiteral("<t>y</t>")));
        QVERIFY(!f.Editor.AddAttribute());
        // None of the refused edits, nor the load itself, may emit XmlChanged.
        QCOMPARE(f.Changed.count(), 0);
    }
};

QTEST_MAIN(XmlWellFormedTest)
#include "xmlwellformed_test.moc"
