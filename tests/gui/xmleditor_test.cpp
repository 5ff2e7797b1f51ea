/*
 * Drives TXmlEditor through its tree model, its attribute model and its commands, then checks what
 * Save writes back, often byte for byte. A TFixture loads a small document, wraps both models in
 * QAbstractItemModelTester so each model change is checked for consistency, and counts XmlChanged
 * so a test can tell edits from mere looking. Many tests nest content deeper than
 * TXmlDocument::NodeDepth or TXmlTreeModel::MaxDepth. They check that content below those levels,
 * which IsHeldAsSource reports as held as read, is written back as read, reads the same afterwards
 * and is refused when malformed. ReadWhole gives a reference reading of a document by the XML
 * library alone.
 */
#include "gui/UXmlEditor.h"
#include "gui/UXmlModels.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Root a with two children: b holding the text 1 and c holding the attribute x; with this sample
// Root() is a, Child(0) is b and Child(1) is c.
const QByteArray Sample = "<a><b>1</b><c x=\"2\"/></a>";

// Reads any column and role of the row named by i, staying under i's parent, so a column-0 index
// can be used to reach column 1.
QString Cell(const QAbstractItemModel *m, const QModelIndex &i, int column = 0, int role = Qt::DisplayRole)
{
    return m->data(m->index(i.row(), column, i.parent()), role).toString();
}

// One "column 0=column 1" string per child row of parent, so a whole level is compared in one
// line; for the sample's top level this gives "A=", because an element holding elements shows an
// empty value.
QStringList Rows(const QAbstractItemModel *m, const QModelIndex &parent = {})
{
    QStringList out;
    for (int r = 0; r < m->rowCount(parent); ++r)
        out << m->index(r, 0, parent).data().toString() + '=' + m->index(r, 1, parent).data().toString();
    return out;
}

// Members are built in declaration order: the editor first, then the testers on its models, then
// the spy; Load runs in the constructor body after all of them, so the testers watch the load and
// the spy is already connected.
struct TFixture {
    TXmlEditor Editor;
    QAbstractItemModelTester TreeTester{Editor.TreeModel()};
    QAbstractItemModelTester AttrTester{Editor.AttributeModel()};
    // Tests expect a count of 0 right after construction, so loading is not counted as an edit.
    QSignalSpy Changed{&Editor, &TXmlEditor::XmlChanged};
    explicit TFixture(const QByteArray &xml = Sample) { Editor.Load(xml); }
    // Row 0 at the top level; this is the root element only when nothing like a declaration or
    // comment precedes it, and such tests index the root by its own row.
    QModelIndex Root() const { return Editor.TreeModel()->index(0, 0); }
    QModelIndex Child(int row) const { return Editor.TreeModel()->index(row, 0, Root()); }
    // The attribute model and the current source follow the node made current here.
    void Select(const QModelIndex &i) { Editor.SetCurrent(i); }
};

// The document as the XML library reads it whole, written compact; empty
// when it does not read.
QByteArray ReadWhole(const QByteArray &xml)
{
    pugi::xml_document doc;
    // Comments, PIs, the declaration and the DOCTYPE are parsed as nodes so they take part in the
    // comparison.
    const unsigned flags =
        pugi::parse_default | pugi::parse_comments | pugi::parse_pi | pugi::parse_declaration | pugi::parse_doctype;
    // A parse error and a document without a root element both give an empty result, which the
    // mutation test reads as "does not load".
    if (!doc.load_buffer(xml.constData(), size_t(xml.size()), flags) || !doc.document_element())
        return {};
    struct TWriter : pugi::xml_writer {
        QByteArray Out;
        void write(const void *data, size_t size) override
        {
            Out.append(static_cast<const char *>(data), qsizetype(size));
        }
    } w;
    // Raw output without a declaration, so two readings compare by content and not by layout or
    // declaration.
    doc.save(w, "", pugi::format_raw | pugi::format_no_declaration);
    return w.Out;
}

} // namespace

class XmlEditorTest : public QObject {
    Q_OBJECT
private slots:
    void showsTheDocumentInBothModels()
    {
        TFixture f;
        const auto *tree = f.Editor.TreeModel();
        QCOMPARE(tree->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Tag"));
        QCOMPARE(tree->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Value"));
        // Readable names capitalise the first letter: the root a shows as "A".
        QCOMPARE(Rows(tree), QStringList{"A="});
        QCOMPARE(Rows(tree, f.Root()), (QStringList{"B=1", "C="}));
        QCOMPARE(Cell(tree, f.Child(1), 0, Qt::EditRole), QStringLiteral("c")); // editing shows the real name
        // The UserRole of a row carries its node kind as an int.
        QCOMPARE(tree->data(f.Child(1), Qt::UserRole).toInt(), int(TXmlNodeKind::Element));
        f.Select(f.Child(1));
        const auto *attrs = f.Editor.AttributeModel();
        QCOMPARE(attrs->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
        // Only after c is made current does the attribute model list c's attribute, again with the
        // readable name.
        QCOMPARE(Rows(attrs), QStringList{"X=2"});
        f.Editor.SetReadableNames(false);
        // With readable names off, the tree shows the names as written.
        QCOMPARE(Rows(tree, f.Root()), (QStringList{"b=1", "c="}));
        QCOMPARE(f.Changed.count(), 0); // looking is no edit
    }

    void displayOptions()
    {
        TFixture f;
        // Hidden single elements drop b, which holds only text, while c stays because it has an
        // attribute.
        f.Editor.SetHideSingleElements(true);
        QCOMPARE(Rows(f.Editor.TreeModel(), f.Root()), QStringList{"C="});
        f.Editor.SetHideSingleElements(false);
        // The two options are used one at a time: hiding is switched off before single elements
        // are listed as attributes.
        f.Editor.SetSingleElementsAsAttributes(true);
        f.Select(f.Root());
        // b now shows as a row of a's attribute list with its text as the value.
        QCOMPARE(Rows(f.Editor.AttributeModel()), QStringList{"B=1"});
        // Setting that row's value writes the element's text, so b becomes 7 and one change is
        // counted.
        QVERIFY(f.Editor.AttributeModel()->setData(f.Editor.AttributeModel()->index(0, 1), QStringLiteral("7")));
        QCOMPARE(f.Editor.Save(), QByteArray("<a><b>7</b><c x=\"2\"/></a>"));
        QCOMPARE(f.Changed.count(), 1);
    }

    void hiddenSingleElementsFollowTheirAttributes()
    {
        TFixture f("<a><b x=\"1\"/></a>");
        f.Editor.SetHideSingleElements(true);
        // b holds an attribute, so it is not single and stays shown while hiding is on.
        QCOMPARE(Rows(f.Editor.TreeModel(), f.Root()), QStringList{"B="});
        f.Select(f.Child(0));
        f.Editor.SetAttributeRow(0);
        QVERIFY(f.Editor.DeleteAttribute());
        // With its last attribute deleted, b has no attributes and no children, so the tree drops
        // it at once.
        QCOMPARE(f.Editor.TreeModel()->rowCount(f.Root()), 0); // b is single now
        QVERIFY(f.Editor.AddAttribute());
        // Adding an attribute makes b visible again, so the tree follows attribute edits and not
        // only loads.
        QCOMPARE(Rows(f.Editor.TreeModel(), f.Root()), QStringList{"B="});
    }

    void manyChildren()
    {
        QByteArray xml = "<a>";
        // 20000 siblings under one root.
        for (int i = 0; i < 20000; ++i)
            xml += "<e n=\"" + QByteArray::number(i) + "\"/>";
        TXmlEditor editor;
        QVERIFY(editor.Load(xml + "</a>"));
        auto *tree = editor.TreeModel();
        const QModelIndex root = tree->index(0, 0);
        QCOMPARE(tree->rowCount(root), 20000);
        // Every 97th row samples the whole range, from 0 to 19885, without visiting all 20000;
        // each sampled child must map back to its row through NodeOf and IndexOf, and report the
        // root as its parent.
        for (int row = 0; row < 20000; row += 97) {
            const QModelIndex child = tree->index(row, 0, root);
            QCOMPARE(tree->parent(child), root);
            QCOMPARE(tree->IndexOf(TXmlTreeModel::NodeOf(child)).row(), row);
        }
    }

    void deepNestingNeitherRecursesNorGrowsWithoutBound()
    {
        // Far deeper than a call stack holds with one frame per level.
        const int depth = 1000000;
        QByteArray xml;
        // Each level adds "<e>" and "</e>", 7 bytes in all.
        xml.reserve(qsizetype(depth) * 7);
        for (int i = 0; i < depth; ++i)
            xml += "<e>";
        for (int i = 0; i < depth; ++i)
            xml += "</e>";
        TXmlEditor editor;
        QVERIFY(editor.Load(xml));
        auto *tree = editor.TreeModel();
        QModelIndex deepest = tree->index(0, 0);
        int levels = 1;
        // Walks first children until a row has none; levels counts the rows visited, the top one
        // included.
        for (; tree->rowCount(deepest) > 0; ++levels)
            deepest = tree->index(0, 0, deepest);
        // The tree draws exactly MaxDepth levels of the million.
        QCOMPARE(levels, TXmlTreeModel::MaxDepth);
        // The deepest drawn row's tooltip says that more lies below it.
        QVERIFY(tree->data(deepest, Qt::ToolTipRole).toString().contains(QStringLiteral("not shown in the tree")));
        // Nodes below the drawn levels have no model index.
        QVERIFY(!tree->IndexOf(TXmlTreeModel::NodeOf(deepest).first_child()).isValid());
        QCOMPARE(tree->parent(deepest).row(), 0);
        editor.SetCurrent(deepest);
        // What the tree does not draw comes back as it was read.
        QCOMPARE(editor.CurrentSourceUtf8(), xml.mid((levels - 1) * 3, qsizetype(depth - levels + 1) * 7));
        // Readable output cannot indent what is held as it stands.
        editor.SetOutput(TXmlOutput::Readable);
        // Content held as read cannot be indented, so Readable output reports that it does not fit
        // and Save returns the bytes as loaded.
        QVERIFY(!editor.Doc().ReadableFits(editor.Doc().Root()));
        QCOMPARE(editor.Save(), xml);
        editor.SetOutput(TXmlOutput::Compact);
        // Replacing and deleting an element frees the levels below it.
        editor.SetCurrent(tree->index(0, 0, tree->index(0, 0)));
        QVERIFY(editor.ApplySource(QStringLiteral("<f/>")));
        QCOMPARE(editor.Save(), QByteArray("<e><f/></e>"));
        // The same tree pointer stays in use after the reload, so the editor keeps its model
        // object across Load.
        QVERIFY(editor.Load(xml));
        editor.SetCurrent(tree->index(0, 0, tree->index(0, 0)));
        QVERIFY(editor.DeleteElement());
        QCOMPARE(editor.Save(), QByteArray("<e/>"));
    }

    void deepContentIsWrittenBackByteForByte_data()
    {
        // Each row is wrapped in NodeDepth elements, r and levels-1 e's, and so lies below the
        // levels kept as nodes.
        QTest::addColumn<QByteArray>("inner"); // nested below the levels kept as nodes
        QTest::newRow("empty pairs") << QByteArray("<e></e><e></e>");
        QTest::newRow("CR LF and tabs in text") << QByteArray("<p>a\r\nb\tc</p>\r\n<q/>");
        QTest::newRow("attributes and entities")
            << QByteArray("<p a='1' b = \"x&amp;y\"\r\n c=\"&#10;\">&lt;&gt;&unknown;</p>");
        QTest::newRow("comment, PI, CDATA") << QByteArray("<p><!-- a<b --><?go now?><![CDATA[<x>]]></p>");
        QTest::newRow("UTF-8 names and text")
            << QByteArray("<\xc3\xa9l\xc3\xa9ment>\xe2\x82\xac</\xc3\xa9l\xc3\xa9ment>");
    }

    void deepContentIsWrittenBackByteForByte()
    {
        QFETCH(QByteArray, inner);
        const int levels = TXmlDocument::NodeDepth;
        const QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>" + QByteArray("<e>").repeated(levels - 1)
            + inner + QByteArray("</e>").repeated(levels - 1) + "</r>";
        TXmlEditor editor;
        QVERIFY(editor.Load(xml));
        // Only the part from <r> on is compared, so the declaration is left out of the
        // byte-for-byte check.
        QCOMPARE(editor.Save().mid(editor.Save().indexOf("<r>")), xml.mid(xml.indexOf("<r>")));
        // An edit above leaves it as it was.
        QVERIFY(SetName(editor.Doc().RootElement(), QStringLiteral("s")));
        QByteArray renamed = xml;
        renamed.replace("<r>", "<s>").replace("</r>", "</s>");
        QCOMPARE(editor.Save().mid(editor.Save().indexOf("<s>")), renamed.mid(renamed.indexOf("<s>")));
    }

    void deepContentIsHeldInEveryEncoding_data()
    {
        QTest::addColumn<QByteArray>("xml");
        // Two levels deeper than NodeDepth, so the content with é and a CR LF lies inside what is
        // held as read.
        const int levels = TXmlDocument::NodeDepth + 2;
        const QString text = QStringLiteral("<r>") + QStringLiteral("<e>").repeated(levels)
            + QStringLiteral("<p a='\u00e9'>caf\u00e9\r\n</p>") + QStringLiteral("</e>").repeated(levels)
            + QStringLiteral("</r>");
        const auto withBom = [&](QStringConverter::Encoding e) {
            return QByteArray(QStringEncoder(e, QStringConverter::Flag::WriteBom)(text));
        };
        QTest::newRow("UTF-8") << text.toUtf8();
        QTest::newRow("UTF-8, BOM") << withBom(QStringConverter::Utf8);
        QTest::newRow("UTF-16LE, BOM") << withBom(QStringConverter::Utf16LE);
        QTest::newRow("UTF-16BE, BOM") << withBom(QStringConverter::Utf16BE);
        QTest::newRow("UTF-32LE, BOM") << withBom(QStringConverter::Utf32LE);
        // Without a BOM, the declaration names the encoding.
        QTest::newRow("Latin-1")
            << (QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>") + text).toLatin1();
        // A comment holding the euro sign follows the root; windows-1252 can encode that character
        // and Latin-1 cannot.
        QTest::newRow("windows-1252") << QByteArray(
            QStringEncoder("windows-1252")(QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1252\"?>") + text
                                           + QStringLiteral("<!--\u20ac-->")));
    }

    void deepContentIsHeldInEveryEncoding()
    {
        QFETCH(QByteArray, xml);
        TXmlEditor editor;
        QVERIFY(editor.Load(xml));
        pugi::xml_node n = editor.Doc().RootElement();
        // Walks down from the root element until its first child is held as read; the element
        // reached is the last one kept as a node.
        while (n.first_child() && !editor.Doc().IsHeldAsSource(n.first_child()))
            n = n.first_child();
        QVERIFY(editor.Doc().IsHeldAsSource(n.first_child()));
        // That element sits at DepthOf NodeDepth-1, so held content starts one level below it.
        QCOMPARE(DepthOf(n), TXmlDocument::NodeDepth - 1);
        // Written back in its own encoding, every byte as it was.
        QCOMPARE(editor.Save(), xml);
    }

    void textBesideDeepContentStaysTheElementsValue()
    {
        const int levels = TXmlDocument::NodeDepth;
        // The innermost e holds text pieces around an element, a comment and an empty element.
        const QByteArray xml = QByteArray("<e>").repeated(levels) + " a <x><y/></x> b <!--c--> <z/> c "
            + QByteArray("</e>").repeated(levels);
        TXmlEditor editor;
        QVERIFY(editor.Load(xml));
        pugi::xml_node n = editor.Doc().RootElement();
        // Walks to the innermost e, at DepthOf levels-1.
        while (DepthOf(n) < levels - 1)
            n = n.first_child();
        // Its first child is the text " a "; the next sibling, <x>, is held as read.
        QVERIFY(editor.Doc().IsHeldAsSource(n.first_child().next_sibling()));
        // ValueOf joins the text pieces: " a " + " b " + " " + " c " gives " a  b   c ".
        QCOMPARE(ValueOf(n), QStringLiteral(" a  b   c ")); // the blank before <z/> is text too
        QVERIFY(SetValue(n, QStringLiteral("v")));
        // SetValue puts one "v" before the other children and removes every old text piece,
        // keeping <x>, the comment and <z/> as they were.
        QCOMPARE(editor.Doc().NodeText(n), QByteArray("<e>v<x><y/></x><!--c--><z/></e>"));
    }

    void theDeepestDrawnElementListsItsSingleElements()
    {
        const int levels = TXmlTreeModel::MaxDepth;
        // leaf holds only text and deep holds an element; both lie one level below the drawn tree.
        const QByteArray xml = QByteArray("<e>").repeated(levels) + "<leaf>1</leaf><deep><x/></deep>"
            + QByteArray("</e>").repeated(levels);
        TXmlEditor editor;
        // Set before Load, so the option is in force when the tree is first built.
        editor.SetSingleElementsAsAttributes(true);
        QVERIFY(editor.Load(xml));
        auto *tree = editor.TreeModel();
        QModelIndex deepest = tree->index(0, 0);
        while (tree->rowCount(deepest) > 0)
            deepest = tree->index(0, 0, deepest);
        QCOMPARE(DepthOf(TXmlTreeModel::NodeOf(deepest)), levels - 1);
        editor.SetCurrent(deepest);
        // Only leaf, a single element, is listed as an attribute of the deepest drawn element;
        // deep holds an element and is not.
        QCOMPARE(Rows(editor.AttributeModel()), QStringList{QStringLiteral("Leaf=1")});
        QCOMPARE(editor.Save(), xml);
    }

    void deepContentReadsAsTheSameDocumentAfterASave()
    {
        // Random content below the levels kept as nodes, read by another
        // parser before and after: the same elements, attributes and text.
        const auto events = [](const QByteArray &xml) {
            QStringList out;
            QXmlStreamReader r(xml);
            while (!r.atEnd()) {
                r.readNext();
                if (r.isWhitespace() || r.isStartDocument() || r.isEndDocument())
                    continue;
                QString e = r.tokenString() + ' ' + r.name().toString() + ' ' + r.text().toString();
                for (const QXmlStreamAttribute &a : r.attributes())
                    e += ' ' + a.name().toString() + '=' + a.value().toString();
                out << e;
            }
            if (r.hasError())
                out << QStringLiteral("error: ") + r.errorString();
            return out;
        };
        // A fixed seed, so each run builds the same 40 documents.
        QRandomGenerator random(26);
        for (int round = 0; round < 40; ++round) {
            QByteArray inner;
            int open = 0;
            for (int step = 0; step < 60; ++step) {
                // Each of 60 steps adds one of: a start tag named by the current depth, with
                // optional attributes (one after a CR LF inside the tag); an end tag when one is
                // open; blanks or text with a reference; an empty element; a comment or PI; or a
                // CDATA section.
                switch (random.bounded(7)) {
                case 0:
                case 1:
                    inner += "<n" + QByteArray::number(open) + (random.bounded(2) ? " a='x &amp; y'" : "")
                        + (random.bounded(2) ? "\r\n  b=\"&quot;\"" : "") + ">";
                    ++open;
                    break;
                case 2:
                    if (open > 0)
                        inner += "</n" + QByteArray::number(--open) + ">";
                    break;
                case 3: inner += random.bounded(2) ? "  \r\n" : " t&lt;x\r\ny "; break;
                case 4: inner += "<v" + QByteArray(random.bounded(2) ? " c=\"1\"" : "") + "/>"; break;
                case 5: inner += random.bounded(2) ? "<!-- c > d -->" : "<?pi do it?>"; break;
                case 6: inner += "<![CDATA[ <&> ]]>"; break;
                }
            }
            // Open elements are closed, so inner is well-formed.
            while (open > 0)
                inner += "</n" + QByteArray::number(--open) + ">";
            // Puts inner from NodeDepth-1 to NodeDepth+1 levels deep, so the tree/source split
            // falls at different places around it.
            const int levels = TXmlDocument::NodeDepth - 1 + int(random.bounded(3));
            const QByteArray xml = QByteArray("<e>").repeated(levels) + inner + QByteArray("</e>").repeated(levels);
            TXmlEditor editor;
            // On failure, prints the document from inner's start, skipping the run of "<e>".
            QVERIFY2(editor.Load(xml), xml.constData() + levels * 3);
            // The comparison is by reader tokens, not bytes: Save must give the same elements,
            // attributes and text.
            QCOMPARE(events(editor.Save()), events(xml));
        }
    }

    void deepContentReadsAsTheWholeDocumentDoes()
    {
        // Bytes changed at random below the kept levels: the document loads
        // exactly when it loads read whole, and then reads as that does.
        const int levels = TXmlDocument::NodeDepth;
        const QByteArray inner = "<p a='1' b=\"x&amp;y\">t<q/><!--c--><?pi v?><![CDATA[d]]></p>\n<r>s</r>";
        const QByteArray xml = QByteArray("<e>").repeated(levels) + inner + QByteArray("</e>").repeated(levels);
        // Replacement and insertion bytes come from this alphabet.
        const QByteArray alphabet = "<>/!?-=\"' \t\r\n[]&;:_.aq0\x80";
        // A fixed seed makes the 3000 mutations repeat from run to run.
        QRandomGenerator random(2612);
        for (int round = 0; round < 3000; ++round) {
            QByteArray mutated = xml;
            for (int k = 1 + int(random.bounded(2)); k > 0; --k) {
                // Positions start at the last "<e>" before inner and range over inner plus 8
                // bytes, so the opening and closing tags next to it can be hit too.
                const qsizetype at = levels * 3 - 3 + random.bounded(int(inner.size() + 8));
                const char c = alphabet[random.bounded(int(alphabet.size()))];
                // Each change overwrites, inserts or removes one byte; one or two changes are made
                // per round.
                switch (random.bounded(3)) {
                case 0: mutated[at] = c; break;
                case 1: mutated.insert(at, c); break;
                case 2: mutated.remove(at, 1); break;
                }
            }
            const QByteArray whole = ReadWhole(mutated);
            TXmlEditor editor;
            const bool loads = editor.Load(mutated);
            // The editor must load exactly the mutated documents the library reads whole; on
            // failure the message shows the mutated region.
            QVERIFY2(loads == !whole.isEmpty(), mutated.mid(levels * 3 - 3, inner.size() + 16).constData());
            if (loads)
                QCOMPARE(ReadWhole(editor.Save()), whole);
        }
    }

    void malformedDeepContentIsRefused_data()
    {
        QTest::addColumn<QByteArray>("inner");
        QTest::newRow("end tag of another element") << QByteArray("<a><b></a></b>");
        QTest::newRow("element left open") << QByteArray("<a><b></a>");
        QTest::newRow("comment left open") << QByteArray("<a><!-- x</a>");
        QTest::newRow("unquoted attribute") << QByteArray("<a x=1/>");
        QTest::newRow("stray end tag") << QByteArray("</a>");
    }

    void malformedDeepContentIsRefused()
    {
        QFETCH(QByteArray, inner);
        // Ten levels below NodeDepth, so the fault lies only in content held as read.
        const int levels = TXmlDocument::NodeDepth + 10;
        const QByteArray xml = QByteArray("<e>").repeated(levels) + inner + QByteArray("</e>").repeated(levels);
        TXmlEditor editor;
        QString error;
        QVERIFY(!editor.Load(xml, &error));
        // The error gives an offset into the input.
        QVERIFY2(error.contains(QStringLiteral(" at offset ")), qPrintable(error));
        // A refused load leaves no rows.
        QCOMPARE(editor.TreeModel()->rowCount(), 0);
    }

    void renamesAndSetsValues()
    {
        TFixture f;
        auto *tree = f.Editor.TreeModel();
        // Column 0 of c renames it to d.
        QVERIFY(tree->setData(tree->index(1, 0, f.Root()), QStringLiteral("d")));
        QCOMPARE(f.Editor.Save(), QByteArray("<a><b>1</b><d x=\"2\"/></a>"));
        // Column 1 of b sets its text, escaping "<" as "&lt;".
        QVERIFY(tree->setData(tree->index(0, 1, f.Root()), QStringLiteral("x<y")));
        QCOMPARE(f.Editor.Save(), QByteArray("<a><b>x&lt;y</b><d x=\"2\"/></a>"));
        // A name that is only a blank is refused and not counted, so two edits make two changes.
        QVERIFY(!tree->setData(tree->index(0, 0, f.Root()), QStringLiteral(" "))); // no empty names
        QCOMPARE(f.Changed.count(), 2);
    }

    void editsTheDocumentCannotHoldAreRefused_data()
    {
        QTest::addColumn<QByteArray>("xml");
        // Tree rows are children of the root; attribute rows belong to the root, which the test
        // makes current.
        QTest::addColumn<int>("model"); // 0 the tree (the root's first child), 1 the root's attribute list
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        const QByteArray e = "<r a=\"1\" b=\"2\"><e/></r>";
        QTest::newRow("empty element name") << e << 0 << 0 << ""
                                            << "\"\" is not a valid element name.";
        QTest::newRow("element name with a tab") << e << 0 << 0 << "e\tf"
                                                 << "\"e\tf\" is not a valid element name.";
        QTest::newRow("element name starting with -") << e << 0 << 0 << "-e"
                                                      << "\"-e\" is not a valid element name.";
        QTest::newRow("element name with a lone surrogate")
            << e << 0 << 0 << QString(QChar(0xD800))
            << QString("\"" + QString(QChar(0xD800)) + "\" is not a valid element name.");
        QTest::newRow("element text with a control character") << e << 0 << 1
                                                               << "a\x01"
                                                                  "b"
                                                               << "\"a\x01"
                                                                  "b\" holds a character XML cannot hold (U+0001).";
        QTest::newRow("element text with U+FFFE")
            << e << 0 << 1 << QString("x") + QChar(0xFFFE)
            << QString("\"x") + QChar(0xFFFE) + "\" holds a character XML cannot hold (U+FFFE).";
        QTest::newRow("comment with --")
            << QByteArray("<r><!--c--></r>") << 0 << 1 << "a--"
            << "The comment \"a--\" cannot be written: a comment cannot hold \"--\" or end with \"-\".";
        QTest::newRow("pi holding ?>") << QByteArray("<r><?p d?></r>") << 0 << 1 << "x ?> y"
                                       << "The processing instruction \"x ?> y\" cannot hold \"?>\".";
        QTest::newRow("pi named xml") << QByteArray("<r><?p d?></r>") << 0 << 0 << "XmL"
                                      << "\"XmL\" is not a valid processing instruction name.";
        QTest::newRow("attribute name empty") << e << 1 << 0 << ""
                                              << "\"\" is not a valid attribute name.";
        QTest::newRow("attribute name taken") << e << 1 << 0 << "b"
                                              << "The element already has an attribute \"b\".";
        // p's text "Hello " and " " are separated by b and i, so typing one value for it is
        // refused.
        QTest::newRow("text split by an element")
            << QByteArray("<r><p>Hello <b>big</b> <i>world</i></p></r>") << 0 << 1 << "Hi"
            << "The text of <p> is split by the elements inside it; edit it in the element's source.";
        QTest::newRow("attribute value with NUL")
            << e << 1 << 1 << QString(QChar(0))
            << QString("\"") + QChar(0) + "\" holds a character XML cannot hold (U+0000).";
    }

    void editsTheDocumentCannotHoldAreRefused()
    {
        QFETCH(QByteArray, xml);
        QFETCH(int, model);
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        TFixture f(xml);
        // Each refusal emits EditRefused once with the message, and the document and the change
        // count stay as they were.
        QSignalSpy refused(&f.Editor, &TXmlEditor::EditRefused);
        f.Select(f.Root());
        QAbstractItemModel *m =
            model == 0 ? static_cast<QAbstractItemModel *>(f.Editor.TreeModel()) : f.Editor.AttributeModel();
        // Tree cells are addressed under the root; attribute cells at the top level of the
        // attribute model.
        const QModelIndex cell = model == 0 ? m->index(0, column, f.Root()) : m->index(0, column);
        QVERIFY(!m->setData(cell, typed));
        QCOMPARE(refused.count(), 1);
        QCOMPARE(refused.at(0).at(0).toString(), message);
        QCOMPARE(f.Editor.Save(), xml);
        QCOMPARE(f.Changed.count(), 0);
    }

    void unchangedTextAndFixedNamesWriteNothing()
    {
        TFixture f("<?xml version=\"1.0\"?><!--c--><a x=\"1\">t</a>");
        auto *tree = f.Editor.TreeModel();
        // Rows 0 to 2 are the declaration, the comment and a; a's own name and text are written
        // back unchanged.
        QVERIFY(tree->setData(tree->index(2, 0), QStringLiteral("a")));
        QVERIFY(tree->setData(tree->index(2, 1), QStringLiteral("t")));
        f.Select(tree->index(2, 0));
        // Setting an attribute to the value it already holds succeeds without counting a change
        // either.
        QVERIFY(f.Editor.AttributeModel()->setData(f.Editor.AttributeModel()->index(0, 1), QStringLiteral("1")));
        QCOMPARE(f.Changed.count(), 0);
        // The declaration and a comment's name cannot be edited at all.
        QVERIFY(!(tree->flags(tree->index(0, 0)) & Qt::ItemIsEditable));
        QVERIFY(!(tree->flags(tree->index(0, 1)) & Qt::ItemIsEditable));
        QVERIFY(!(tree->flags(tree->index(1, 0)) & Qt::ItemIsEditable));
        // A comment's text is still editable, in column 1.
        QVERIFY(tree->flags(tree->index(1, 1)) & Qt::ItemIsEditable);
    }

    void attributeCommandsKeepOrder()
    {
        TFixture f("<r p=\"1\" q=\"2\" s=\"3\"/>");
        f.Select(f.Root());
        // Row 2 is s.
        f.Editor.SetAttributeRow(2);
        QVERIFY(f.Editor.MoveAttribute(-1));
        // Moving s up one row gives p s q.
        QCOMPARE(f.Editor.Save(), QByteArray("<r p=\"1\" s=\"3\" q=\"2\"/>"));
        QVERIFY(f.Editor.MoveAttribute(-1)); // the selection follows the attribute
        QCOMPARE(f.Editor.Save(), QByteArray("<r s=\"3\" p=\"1\" q=\"2\"/>"));
        // s is now row 0, so it cannot move further up.
        QVERIFY(!f.Editor.MoveAttribute(-1));
        f.Editor.SetAttributeRow(1);
        // p at row 1 moves down to the end; as the last attribute it cannot move further.
        QVERIFY(f.Editor.MoveAttribute(1));
        QVERIFY(!f.Editor.MoveAttribute(1));
        QCOMPARE(f.Editor.Save(), QByteArray("<r s=\"3\" q=\"2\" p=\"1\"/>"));
        QVERIFY(f.Editor.AddAttribute());
        // The new attribute is called "attribute", shown with its readable name and an empty
        // value, and it goes last.
        QCOMPARE(Rows(f.Editor.AttributeModel()).last(), QStringLiteral("Attribute="));
        QCOMPARE(f.Editor.AttributeIndex(), 3); // the new one is the one acted on next
        f.Editor.SetAttributeRow(0);
        QVERIFY(f.Editor.DeleteAttribute());
        // Deleting s leaves no attribute selected, so a second delete has nothing to act on.
        QVERIFY(!f.Editor.DeleteAttribute()); // the selection went with it
        QCOMPARE(f.Editor.Save(), QByteArray("<r q=\"2\" p=\"1\" attribute=\"\"/>"));
        // Two moves up, one move down, the add and the delete make five changes; the failed calls
        // count none.
        QCOMPARE(f.Changed.count(), 5);
    }

    void aReadOnlyDocumentTakesNoEdit()
    {
        TFixture f("<?xml version=\"1.0\"?><!--c--><a x=\"1\"><b>t</b></a>");
        f.Editor.SetReadOnly(true);
        auto *tree = f.Editor.TreeModel();
        auto *attributes = f.Editor.AttributeModel();
        const QModelIndex a = tree->index(2, 0);
        // b, a's only child, is made current so the element commands have a target other than the
        // root.
        f.Select(tree->index(0, 0, a));
        f.Editor.SetAttributeRow(0);
        for (int column : {0, 1}) {
            QVERIFY(!(tree->flags(tree->index(0, column, a)) & Qt::ItemIsEditable));
            QVERIFY(!tree->setData(tree->index(0, column, a), QStringLiteral("z")));
        }
        QVERIFY(!f.Editor.InsertElement(TXmlInsertPlace::Sub));
        QVERIFY(!f.Editor.InsertElement(TXmlInsertPlace::After));
        QVERIFY(!f.Editor.InsertComment());
        QVERIFY(!f.Editor.MoveElement(-1));
        QVERIFY(!f.Editor.AddAttribute());
        QVERIFY(!f.Editor.ApplySource(QStringLiteral("<b k=\"v\"/>")));
        QVERIFY(!f.Editor.SetDocumentComment(QStringLiteral("new")));
        QVERIFY(!f.Editor.SetStylesheet(QStringLiteral("s.xsl")));
        QVERIFY(!f.Editor.DeleteElement());
        // Then a, whose attribute x is the target of the attribute commands.
        f.Select(a);
        f.Editor.SetAttributeRow(0);
        for (int column : {0, 1}) {
            QVERIFY(!(attributes->flags(attributes->index(0, column)) & Qt::ItemIsEditable));
            QVERIFY(!attributes->setData(attributes->index(0, column), QStringLiteral("z")));
        }
        QVERIFY(!f.Editor.DeleteAttribute());
        QVERIFY(!f.Editor.MoveAttribute(1));
        QCOMPARE(f.Editor.Save(), QByteArray("<?xml version=\"1.0\"?><!--c--><a x=\"1\"><b>t</b></a>"));
        QCOMPARE(f.Changed.count(), 0);
        // Leaving read-only mode makes the same attribute edit succeed and count.
        f.Editor.SetReadOnly(false);
        QVERIFY(attributes->setData(attributes->index(0, 1), QStringLiteral("z")));
        QCOMPARE(f.Changed.count(), 1);
    }

    void elementCommandsAndTheRootRules()
    {
        TFixture f("<?xml version=\"1.0\"?><!--note--><a><b>1</b><c/></a>");
        // Top-level rows: the declaration, the comment and the root a.
        QCOMPARE(f.Editor.TreeModel()->rowCount(), 3);
        const QModelIndex root = f.Editor.TreeModel()->index(2, 0);
        f.Select(root);
        QString message;
        QVERIFY(!f.Editor.InsertElement(TXmlInsertPlace::Before, &message));
        // The root can have no sibling element, before or after, and cannot be deleted.
        QCOMPARE(message, QStringLiteral("You cannot insert another root element!"));
        QVERIFY(!f.Editor.InsertElement(TXmlInsertPlace::After));
        QVERIFY(!f.Editor.DeleteElement());
        f.Select(f.Editor.TreeModel()->index(1, 0));
        // The comment at row 1 may not move above the declaration.
        QVERIFY(!f.Editor.MoveElement(-1)); // the declaration stays first
        QCOMPARE(f.Changed.count(), 0);
        f.Select(root);
        QVERIFY(f.Editor.InsertElement(TXmlInsertPlace::Sub));
        // Sub inserts an empty "element" as the first child of the current element.
        QCOMPARE(f.Editor.Save(), QByteArray("<?xml version=\"1.0\"?><!--note--><a><element/><b>1</b><c/></a>"));
        f.Select(f.Editor.TreeModel()->IndexOf(f.Editor.Doc().RootElement().child("c")));
        // c moves up before b.
        QVERIFY(f.Editor.MoveElement(-1));
        // With c still current: After places a new element after c, and InsertComment places an
        // empty comment before c.
        QVERIFY(f.Editor.InsertElement(TXmlInsertPlace::After));
        QVERIFY(f.Editor.InsertComment());
        QCOMPARE(f.Editor.Save(),
                 QByteArray("<?xml version=\"1.0\"?><!--note--><a><element/><!----><c/><element/><b>1</b></a>"));
        // c was current through the inserts and is deleted; nothing is current afterwards.
        QVERIFY(f.Editor.DeleteElement());
        QVERIFY(!f.Editor.CurrentNode());
        QCOMPARE(f.Editor.Save(),
                 QByteArray("<?xml version=\"1.0\"?><!--note--><a><element/><!----><element/><b>1</b></a>"));
    }

    void documentCommentAndStylesheet_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QByteArray>("expected");
        // An entry without name="value" pairs is taken as the href.
        QTest::newRow("new href only") << QByteArray("<?xml version=\"1.0\"?><a/>") << "s.xsl"
                                       << QByteArray("<?xml version=\"1.0\"?><?xml-stylesheet href=\"s.xsl\"?><a/>");
        QTest::newRow("pseudo-attributes taken as they are")
            << QByteArray("<a/>") << "type=\"text/xsl\" href=\"t.xsl\""
            << QByteArray("<?xml-stylesheet type=\"text/xsl\" href=\"t.xsl\"?><a/>");
        // An existing stylesheet PI keeps its type; only href changes, with "&" escaped.
        QTest::newRow("href replaced, type kept")
            << QByteArray("<?xml-stylesheet type=\"text/xsl\" href=\"old.xsl\"?><a/>") << "new&.xsl"
            << QByteArray("<?xml-stylesheet type=\"text/xsl\" href=\"new&amp;.xsl\"?><a/>");
    }

    void documentCommentAndStylesheet()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, entry);
        QFETCH(QByteArray, expected);
        TFixture f(xml);
        QVERIFY(f.Editor.SetStylesheet(entry));
        QCOMPARE(f.Editor.Save(), expected);
        // The declaration and the stylesheet PI each begin with "<?xml" and are each a top-level
        // row, plus one row for the root.
        QCOMPARE(f.Editor.TreeModel()->rowCount(), f.Editor.Save().count("<?xml") + 1);
    }

    void stylesheetAndCommentRefuseBrokenText()
    {
        TFixture f("<a/>");
        QCOMPARE(f.Editor.StylesheetPreset(), QStringLiteral("type=\"text/xsl\" href=\"mystylesheet.xsl\""));
        QString message;
        // An entry holding "?>" is refused as well.
        QVERIFY(!f.Editor.SetStylesheet(QStringLiteral("x?>y"), &message));
        QVERIFY(!f.Editor.SetStylesheet(QStringLiteral("href=\"unclosed"), &message));
        QCOMPARE(message, QStringLiteral("The stylesheet string is not a list of name=\"value\" pairs."));
        QVERIFY(!f.Editor.SetDocumentComment(QStringLiteral("a -- b"), &message));
        QCOMPARE(f.Editor.Save(), QByteArray("<a/>"));
        // An empty comment is refused as there is nothing to add.
        QVERIFY(!f.Editor.SetDocumentComment(QString())); // nothing to add
        QVERIFY(f.Editor.SetDocumentComment(QStringLiteral("made by hand")));
        QCOMPARE(f.Editor.DocumentComment(), QStringLiteral("made by hand"));
        // A second comment replaces the first instead of adding one; only the two successful calls
        // count.
        QVERIFY(f.Editor.SetDocumentComment(QStringLiteral("again")));
        QCOMPARE(f.Editor.Save(), QByteArray("<!--again--><a/>"));
        QCOMPARE(f.Changed.count(), 2);
    }

    void readableOutputUsesCrLf()
    {
        TFixture f;
        f.Editor.SetOutput(TXmlOutput::Readable);
        // Two-space indent, CR LF line ends, a blank before "/>" and a final CR LF.
        QCOMPARE(f.Editor.Save(), QByteArray("<a>\r\n  <b>1</b>\r\n  <c x=\"2\" />\r\n</a>\r\n"));
        f.Editor.SetOutput(TXmlOutput::Compact);
        QCOMPARE(f.Editor.Save(), QByteArray("<a><b>1</b><c x=\"2\"/></a>"));
    }

    void sourceIsAppliedOnlyWhenWellFormed()
    {
        TFixture f;
        f.Select(f.Child(1));
        // The source of c as it stands in the document.
        QCOMPARE(f.Editor.CurrentSource(), QStringLiteral("<c x=\"2\"/>"));
        QString message;
        for (const char *bad : {"", "<c x=\"2\"", "<c/><d/>", "text", "<c><d></c>"})
            QVERIFY2(!f.Editor.ApplySource(QString::fromUtf8(bad), &message), bad);
        QCOMPARE(message,
                 QStringLiteral("The source is not one well-formed element: Opening and ending tag mismatch "
                                "(line 1, column 10)."));
        QCOMPARE(f.Changed.count(), 0);
        // The blanks around the element in the pane are no part of it.
        QVERIFY(f.Editor.ApplySource(QStringLiteral("\n  <c y=\"3\"><e/></c>\n")));
        QCOMPARE(f.Editor.Save(), QByteArray("<a><b>1</b><c y=\"3\"><e/></c></a>"));
        // The attribute model shows the new attributes of the replaced element.
        QCOMPARE(Rows(f.Editor.AttributeModel()), QStringList{"Y=3"});
    }

    void emptyOrMalformedValueClearsEverything_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("blanks") << QByteArray(" \r\n");
        QTest::newRow("not xml") << QByteArray("\x89PNG\r\n\x1a\n");
        QTest::newRow("cut") << QByteArray("<a><b>1</b>");
        QTest::newRow("no root element") << QByteArray("<!--only a comment-->");
    }

    void emptyOrMalformedValueClearsEverything()
    {
        QFETCH(QByteArray, value);
        TFixture f;
        // c is current before the failed load, so the test also checks that the selection is
        // cleared.
        f.Select(f.Child(1));
        QVERIFY(!f.Editor.Load(value));
        QVERIFY(!f.Editor.IsLoaded());
        QCOMPARE(f.Editor.TreeModel()->rowCount(), 0);
        QCOMPARE(f.Editor.AttributeModel()->rowCount(), 0);
        QVERIFY(!f.Editor.CurrentNode());
        // With no document, a document comment cannot be added either.
        QVERIFY(!f.Editor.SetDocumentComment(QStringLiteral("x")));
        QCOMPARE(f.Changed.count(), 0);
    }

    void writesBackInTheDocumentsOwnEncoding_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::newRow("latin-1") << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>caf\xe9</a>");
        QTest::newRow("utf-8") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>caf\xc3\xa9</a>");
        QTest::newRow("utf-8 with bom") << QByteArray("\xef\xbb\xbf<a>caf\xc3\xa9</a>");
        // Lengths are given because the UTF-16 bytes hold NULs, where a C string would end.
        QTest::newRow("utf-16 with bom") << QByteArray("\xff\xfe<\0a\0>\0\xe9\0<\0/\0a\0>\0", 18);
        QTest::newRow("utf-16 be with bom") << QByteArray("\xfe\xff\0<\0a\0>\0\xe9\0<\0/\0a\0>", 18);
    }

    void writesBackInTheDocumentsOwnEncoding()
    {
        QFETCH(QByteArray, xml);
        TFixture f(xml);
        QVERIFY(f.Editor.IsLoaded());
        // The root is the last top-level row, after any declaration.
        const QModelIndex root = f.Editor.TreeModel()->index(f.Editor.TreeModel()->rowCount() - 1, 1);
        // In each encoding the text reads as é once decoded.
        QVERIFY(root.data().toString().endsWith(QChar(0xe9)));
        QCOMPARE(f.Editor.Save(), xml);
        f.Editor.SetOutput(TXmlOutput::Readable); // line ends are added before encoding
        // Readable output, encoded back, loads again.
        QCOMPARE(TXmlEditor().Load(f.Editor.Save()), true);
        // Nothing is current until the root is made so.
        QVERIFY(f.Editor.CurrentSource().isEmpty());
        f.Editor.SetCurrentNode(f.Editor.Doc().RootElement());
        const QString source = f.Editor.CurrentSource();
        QVERIFY2(source.startsWith(QStringLiteral("<a>")) && source.endsWith(QStringLiteral("\u00e9</a>\r\n")),
                 qPrintable(source));
    }

    // A Latin-1 document keeps a character beyond it as a character
    // reference where XML reads one; anywhere else the edit is refused
    // before anything changes.
    void aLatin1DocumentKeepsEveryCharacterOrRefuses_data()
    {
        QTest::addColumn<QString>("edit"); // what is edited: see below
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("saved"); // the body after the declaration; empty when refused
        QTest::addColumn<QString>("place");    // where a refused character was to go
        const QString euro = QStringLiteral("\u20ac");
        const QString clef = QStringLiteral("\U0001D11E");
        QTest::newRow("element text") << "text"
                                      << "price " + euro + " 5"
                                      << QByteArray("<!--c--><?p d?><a x=\"1\">price &#8364; 5<![CDATA[z]]></a>") << "";
        QTest::newRow("Latin-1 text stays a byte")
            << "text" << QStringLiteral("caf\u00e9") << QByteArray("<!--c--><?p d?><a x=\"1\">caf\xe9<![CDATA[z]]></a>")
            << "";
        // U+1D11E, outside the BMP, is written as one reference, &#119070;, alongside the escaped
        // "<" and quote.
        QTest::newRow("attribute value, beyond the BMP")
            << "attribute value"
            << "<" + clef + "\"" << QByteArray("<!--c--><?p d?><a x=\"&lt;&#119070;&quot;\">t<![CDATA[z]]></a>") << "";
        QTest::newRow("source with text and attribute")
            << "source"
            << "<a x=\"" + euro + "\">" + euro + "</a>" << QByteArray("<!--c--><?p d?><a x=\"&#8364;\">&#8364;</a>")
            << "";
        // Names, comments, PIs and CDATA cannot hold references, so the euro sign there is refused
        // and the message names the place.
        QTest::newRow("element name") << "element name"
                                      << "pr" + euro << QByteArray() << "a name";
        QTest::newRow("attribute name") << "attribute name"
                                        << "x" + euro << QByteArray() << "a name";
        QTest::newRow("comment") << "comment" << euro << QByteArray() << "a comment";
        QTest::newRow("instruction") << "instruction"
                                     << "d" + euro << QByteArray() << "a processing instruction";
        QTest::newRow("CDATA") << "cdata" << euro << QByteArray() << "a CDATA section";
        QTest::newRow("document comment") << "document comment" << euro << QByteArray() << "a comment";
        QTest::newRow("stylesheet") << "stylesheet" << euro + ".xsl" << QByteArray() << "a processing instruction";
        QTest::newRow("name in the source") << "source"
                                            << "<a><b" + euro + "/></a>" << QByteArray() << "a name";
        QTest::newRow("comment in the source") << "source"
                                               << "<a><!--" + euro + "--></a>" << QByteArray() << "a comment";
    }
    void aLatin1DocumentKeepsEveryCharacterOrRefuses()
    {
        QFETCH(QString, edit);
        QFETCH(QString, typed);
        QFETCH(QByteArray, saved);
        QFETCH(QString, place);
        const QByteArray declaration = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
        const QByteArray xml = declaration + "<!--c--><?p d?><a x=\"1\">t<![CDATA[z]]></a>";
        TFixture f(xml);
        QSignalSpy refused(&f.Editor, &TXmlEditor::EditRefused);
        auto *tree = f.Editor.TreeModel();
        auto *attributes = f.Editor.AttributeModel();
        // Row 3 is a, after the declaration, the comment and the PI.
        const QModelIndex a = tree->index(3, 0);
        f.Select(a);
        f.Editor.SetAttributeRow(0);
        QString message;
        bool done = false;
        if (edit == "text")
            done = tree->setData(tree->index(3, 1), typed);
        else if (edit == "element name")
            done = tree->setData(a, typed);
        else if (edit == "attribute value")
            done = attributes->setData(attributes->index(0, 1), typed);
        else if (edit == "attribute name")
            done = attributes->setData(attributes->index(0, 0), typed);
        else if (edit == "comment")
            done = tree->setData(tree->index(1, 1), typed);
        else if (edit == "instruction")
            done = tree->setData(tree->index(2, 1), typed);
        else if (edit == "cdata")
            done = tree->setData(tree->index(0, 1, a), typed);
        else if (edit == "document comment")
            done = f.Editor.SetDocumentComment(typed, &message);
        else if (edit == "stylesheet")
            done = f.Editor.SetStylesheet(typed, &message);
        else if (edit == "source")
            done = f.Editor.ApplySource(typed, &message);
        // Model edits report through EditRefused; the other commands fill message.
        if (!refused.isEmpty())
            message = refused.at(0).at(0).toString();
        // An empty saved marks a refused edit: the document and change count must stay as loaded.
        if (saved.isEmpty()) {
            QVERIFY(!done);
            QVERIFY2(
                message.endsWith("\" cannot be written: this document's encoding, ISO-8859-1, cannot hold \"\u20ac\" "
                                 "(U+20AC) in "
                                 + place + '.'),
                qPrintable(message));
            QCOMPARE(f.Editor.Save(), xml);
            QCOMPARE(f.Changed.count(), 0);
            return;
        }
        QVERIFY2(done, qPrintable(message));
        // Nothing typed is lost in the Latin-1 output.
        QVERIFY(!f.Editor.Doc().LosesCharacters());
        const QByteArray out = f.Editor.Save();
        QCOMPARE(out, declaration + saved);
        // Read back, the references are the characters typed.
        TXmlEditor again;
        // Loaded again, the saved document saves the same and gives the same text and x value as
        // the edited one.
        QVERIFY(again.Load(out));
        QCOMPARE(again.Save(), out);
        const pugi::xml_node before = f.Editor.Doc().RootElement(), after = again.Doc().RootElement();
        QCOMPARE(ValueOf(after), ValueOf(before));
        QCOMPARE(ValueOf(after.attribute("x")), ValueOf(before.attribute("x")));
    }

    // A declared encoding the XML library does not know is read and written
    // through the converter of that name: shown right, written back byte for
    // byte, typed characters kept in it or as references.
    void otherDeclaredEncodingsAreKept_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("shown"); // the root element's text and its attribute x
        QTest::addColumn<QString>("typed"); // as the root element's text
        QTest::addColumn<QByteArray>("saved");
        QTest::addColumn<QString>("name"); // a name the encoding cannot hold
        // Rows give the document, its text and x as shown, the text typed, the bytes expected
        // after it, and a name the encoding cannot hold.
        QTest::newRow("windows-1252")
            << QByteArray("<?xml version=\"1.0\" encoding=\"windows-1252\"?><a x=\"\x80\">caf\xe9</a>")
            << QStringLiteral("caf\u00e9|\u20ac") << QStringLiteral("\u20ac \u03a9 \u00e9")
            << QByteArray("<?xml version=\"1.0\" encoding=\"windows-1252\"?><a x=\"\x80\">\x80 &#937; \xe9</a>")
            << QStringLiteral("\u03a9");
        QTest::newRow("ISO-8859-15")
            << QByteArray("<?xml version=\"1.0\" encoding=\"iso-8859-15\"?><a x=\"\xa4\">caf\xe9</a>")
            << QStringLiteral("caf\u00e9|\u20ac") << QStringLiteral("\u20ac \u03a9 \u00e9")
            << QByteArray("<?xml version=\"1.0\" encoding=\"iso-8859-15\"?><a x=\"\xa4\">\xa4 &#937; \xe9</a>")
            << QStringLiteral("\u03a9");
        // KOI8-R holds the Cyrillic letters; the euro sign becomes &#8364;.
        QTest::newRow("KOI8-R")
            << QByteArray("<?xml version=\"1.0\" encoding=\"KOI8-R\"?><a x=\"\xc1\">\xd0\xd2\xc9</a>")
            << QStringLiteral("\u043f\u0440\u0438|\u0430") << QStringLiteral("\u043c\u0438\u0440 \u20ac")
            << QByteArray("<?xml version=\"1.0\" encoding=\"KOI8-R\"?><a x=\"\xc1\">\xcd\xc9\xd2 &#8364;</a>")
            << QStringLiteral("\u20ac");
    }
    void otherDeclaredEncodingsAreKept()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, shown);
        QFETCH(QString, typed);
        QFETCH(QByteArray, saved);
        QFETCH(QString, name);
        TFixture f(xml);
        QVERIFY(f.Editor.IsLoaded());
        // Loaded and saved without an edit, the bytes are unchanged.
        QCOMPARE(f.Editor.Save(), xml);
        const pugi::xml_node a = f.Editor.Doc().RootElement();
        QCOMPARE(ValueOf(a) + '|' + ValueOf(a.attribute("x")), shown);
        QSignalSpy refused(&f.Editor, &TXmlEditor::EditRefused);
        auto *tree = f.Editor.TreeModel();
        const QModelIndex root = tree->index(tree->rowCount() - 1, 0);
        QVERIFY(!tree->setData(root, name));
        QCOMPARE(refused.count(), 1);
        // The declared name is the fourth field between double quotes, e.g. windows-1252 in the
        // first row.
        const QString declared = QString::fromLatin1(xml).section('"', 3, 3);
        QCOMPARE(refused.at(0).at(0).toString(),
                 QStringLiteral(
                     "\"%1\" cannot be written: this document's encoding, %2, cannot hold \"%1\" (U+%3) in a name.")
                     .arg(name, declared, QString::number(name.at(0).unicode(), 16).toUpper().rightJustified(4, '0')));
        QCOMPARE(f.Editor.Save(), xml);
        // The typed text goes in the root's column 1: characters the encoding holds as bytes, the
        // rest as references.
        QVERIFY(tree->setData(tree->index(root.row(), 1), typed));
        QCOMPARE(f.Editor.Save(), saved);
        QVERIFY(!f.Editor.Doc().LosesCharacters());
    }

    void anUnknownEncodingIsKeptAsRead()
    {
        // An encoding name with no known converter.
        const QByteArray xml = "<?xml version=\"1.0\" encoding=\"x-none-such\"?><a>\xe9</a>";
        TFixture f(xml);
        QVERIFY(f.Editor.IsLoaded());
        QCOMPARE(f.Editor.Save(), xml);
    }

    void referencesOnlyWhereTheEncodingNeedsThem()
    {
        // UTF-8 holds every character: written as it is.
        TFixture utf8("<a>x</a>");
        QVERIFY(utf8.Editor.TreeModel()->setData(utf8.Editor.TreeModel()->index(0, 1), QStringLiteral("\u20ac")));
        QCOMPARE(utf8.Editor.Save(), QByteArray("<a>\xe2\x82\xac</a>"));
        // Readable output of a Latin-1 document: references in the indented text too.
        TFixture latin("<?xml version=\"1.0\" encoding=\"latin1\"?><a><b>x</b></a>");
        latin.Editor.SetOutput(TXmlOutput::Readable);
        auto *tree = latin.Editor.TreeModel();
        // Row 1 is a, after the declaration; its child row 0 is b.
        QVERIFY(tree->setData(tree->index(0, 1, tree->index(1, 0)), QStringLiteral("\u20ac\u00e9")));
        QVERIFY2(latin.Editor.Save().contains("<b>&#8364;\xe9</b>\r\n"), latin.Editor.Save().constData());
    }

    // An edit of one element writes every other byte as it was: references,
    // blanks between inline elements, line ends, quotes.
    void anEditLeavesTheRestOfTheDocumentAsItWas_data()
    {
        QTest::addColumn<QByteArray>("xml");    // holds <t>x</t>, the element edited
        // An empty quoted means the document itself is expected back.
        QTest::addColumn<QByteArray>("quoted"); // the document with its attributes in double quotes, when not xml
        QTest::newRow("declared entity, blank between inline elements")
            << QByteArray("<!DOCTYPE r [<!ENTITY co \"Company Ltd\">]><r><a>&co; and more</a>"
                          "<p>Hello <b>big</b> <i>world</i></p><t>x</t></r>")
            << QByteArray();
        QTest::newRow("escaped ampersand beside a declared entity")
            << QByteArray("<!DOCTYPE r [<!ENTITY co \"C\">]><r><a>&amp;co; is not &co;</a><t>x</t></r>")
            << QByteArray();
        QTest::newRow("entity of an external DTD")
            << QByteArray("<!DOCTYPE r SYSTEM \"r.dtd\"><r><a x=\"&nbsp;\">&nbsp;</a><t>x</t></r>") << QByteArray();
        QTest::newRow("CR, tab and LF references in text and attributes")
            << QByteArray("<r><a k=\"1&#13;2&#9;3&#10;4\">a&#13;b&#9;c&#10;d&#xD;</a><t>x</t></r>") << QByteArray();
        QTest::newRow("raw tab and line ends in an attribute")
            << QByteArray("<r><a k=\"1\t2\n3\r\n4\">v</a><t>x</t></r>") << QByteArray();
        QTest::newRow("CR LF in text and comments")
            << QByteArray("<r>\r\n<a>1\r\n2\r3</a><!--c\r\nd--><t>x</t></r>") << QByteArray();
        QTest::newRow("quotes as read") << QByteArray("<r><a k='say \"hi\"' l='&apos;' m=\"'\"/><t>x</t></r>")
                                        << QByteArray();
        QTest::newRow("blanks between declaration, DOCTYPE and root")
            << QByteArray("<?xml version='1.0' encoding=\"UTF-8\"?>\r\n<!DOCTYPE r [<!ENTITY e 'x'>]>\n\n<!--c-->\t"
                          "<r a='1' b=\"2\"><t>x</t></r>\n")
            << QByteArray();
        QTest::newRow("references kept as written")
            << QByteArray("<r><a k=\"&#x41;&gt;\">&#65;&#x42;&gt;]]&gt;&quot;</a><t>x</t></r>") << QByteArray();
        QTest::newRow("element holding only a blank") << QByteArray("<r><a> </a><a>\t</a><t>x</t></r>") << QByteArray();
        QTest::newRow("indented") << QByteArray("<r>\n  <a>\n    <b/>\n  </a>\n  <t>x</t>\n</r>") << QByteArray();
        QTest::newRow("Latin-1 with references") << QByteArray(
            "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r><a k=\"&#233;\">\xe9&#8364;&#13;</a><t>x</t></r>")
                                                 << QByteArray();
        QTest::newRow("windows-1252") << QByteArray(
            "<?xml version=\"1.0\" encoding=\"windows-1252\"?><r><a>\x80&#13;</a> <b/><t>x</t></r>")
                                      << QByteArray();
        QTest::newRow("empty elements and end tags as read")
            << QByteArray("<r><u></u><v/><w ></w ><a><b></b\n></a\t><t>x</t></r>") << QByteArray();
        QTest::newRow("blanks inside tags")
            << QByteArray("<r><a  x=\"1\" >k</a><b\n x=\"1\"/><c x = '2'\ty=\"3\"\r\n/><t>x</t></r>") << QByteArray();
        QTest::newRow("blanks inside PIs and the declaration")
            << QByteArray("<?xml version=\"1.0\"  encoding=\"UTF-8\" ?><?pi   data ?><r><?q\n?><?s \t?><t>x</t></r>")
            << QByteArray();
        QTest::newRow("blank after DOCTYPE, markup in its subset")
            << QByteArray("<!DOCTYPE\n r [<!-- it's --><!ENTITY e '<x a=\"1\">'>]><r><e  k='1'/><t>x</t></r>")
            << QByteArray();
        QTest::newRow("Latin-1 with blanks inside tags")
            << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?><r><a  k=\"\xe9\" ></a><t>x</t></r>")
            << QByteArray();
    }

    // An edit of an element keeps what it did not concern of its tags.
    void anEditKeepsTheTagsLayoutItDidNotConcern_data()
    {
        // Each row edits t or a node next to it, then compares the whole document.
        QTest::addColumn<QByteArray>("xml"); // its element t is edited
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray t = "<r><t  a=\"1\"\n b='2' ></t ></r>";
        // Only the value changes; the double spaces, the line break, the single quotes and "</t >"
        // stay.
        QTest::newRow("attribute value") << t << "value" << QByteArray("<r><t  a=\"9\"\n b='2' ></t ></r>");
        QTest::newRow("attribute name") << t << "attribute name" << QByteArray("<r><t  z=\"1\"\n b='2' ></t ></r>");
        QTest::newRow("element name") << t << "name" << QByteArray("<r><s  a=\"1\"\n b='2' ></s ></r>");
        QTest::newRow("attribute added") << t << "add"
                                         << QByteArray("<r><t  a=\"1\"\n b='2' attribute=\"\" ></t ></r>");
        // a moves after b; the blanks before each attribute move with it.
        QTest::newRow("attribute moved") << t << "move" << QByteArray("<r><t\n b='2'  a=\"1\" ></t ></r>");
        // Text set and then cleared leaves the open and close tags as they were, with no collapse
        // to an empty tag.
        QTest::newRow("text set and taken") << t << "text" << QByteArray("<r><t  a=\"1\"\n b='2' ></t ></r>");
        // The line break between the target and the data stays; the blank before "?>" goes with
        // the old value.
        QTest::newRow("PI value") << QByteArray("<r><?t\n  old ?><t/></r>") << "pi"
                                  << QByteArray("<r><?t\n  new?><t/></r>");
        // The expected body, without "<r>" (3 bytes) and "</r>" (4), is applied as source and must
        // stand exactly as typed.
        QTest::newRow("source applied as typed")
            << QByteArray("<r><t/></r>") << "source" << QByteArray("<r><t\tk = 'v' ><u></u ></t\n></r>");
        QTest::newRow("element inserted beside") << QByteArray("<r><u></u><t  a='1' /></r>") << "insert"
                                                 << QByteArray("<r><u></u><element/><t  a='1' /></r>");
    }
    void anEditKeepsTheTagsLayoutItDidNotConcern()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, edit);
        QFETCH(QByteArray, expected);
        TFixture f(xml);
        // Before any edit, Save gives the input back.
        QCOMPARE(f.Editor.Save(), xml);
        const pugi::xml_node r = f.Editor.Doc().RootElement();
        const pugi::xml_node t = r.child("t");
        f.Editor.SetCurrentNode(t);
        // Edits are made directly on the document nodes through SetValue, SetName and set_name,
        // not through the models.
        if (edit == "value")
            QVERIFY(SetValue(t.first_attribute(), QStringLiteral("9")));
        else if (edit == "attribute name")
            QVERIFY(t.first_attribute().set_name("z"));
        else if (edit == "name")
            QVERIFY(SetName(t, QStringLiteral("s")));
        else if (edit == "add")
            QVERIFY(f.Editor.AddAttribute());
        else if (edit == "move") {
            f.Editor.SetAttributeRow(0);
            QVERIFY(f.Editor.MoveAttribute(1));
        } else if (edit == "text") {
            QVERIFY(SetValue(t, QStringLiteral("w")));
            QVERIFY(SetValue(t, QString()));
        } else if (edit == "pi")
            QVERIFY(SetValue(r.first_child(), QStringLiteral("new")));
        else if (edit == "source")
            QVERIFY(f.Editor.ApplySource(QString::fromUtf8(expected.mid(3, expected.size() - 7))));
        else if (edit == "insert")
            QVERIFY(f.Editor.InsertElement(TXmlInsertPlace::Before));
        QCOMPARE(f.Editor.Save(), expected);
    }
    void anEditLeavesTheRestOfTheDocumentAsItWas()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QByteArray, quoted);
        if (quoted.isEmpty())
            quoted = xml;
        TFixture f(xml);
        QVERIFY(f.Editor.IsLoaded());
        QCOMPARE(f.Editor.Save(), quoted);
        auto *tree = f.Editor.TreeModel();
        const QModelIndex r = tree->index(tree->rowCount() - 1, 0);
        // t is the last child of the root, the last top-level row, and its value is in column 1.
        const QModelIndex t = tree->index(tree->rowCount(r) - 1, 1, r);
        QCOMPARE(t.data().toString(), QStringLiteral("x"));
        QVERIFY(tree->setData(t, QStringLiteral("y")));
        QByteArray expected = quoted;
        // Only "<t>x</t>" may change; every other byte of the document is expected as read.
        expected.replace("<t>x</t>", "<t>y</t>");
        QCOMPARE(f.Editor.Save(), expected);
    }

    void anEditOfAUtf16DocumentLeavesTheRestAsItWas()
    {
        // An entity reference, a quote inside single quotes, €, a CR reference and CR LF, all in
        // UTF-16.
        const QString text = QStringLiteral("<!DOCTYPE r [<!ENTITY co \"C\">]><r><a k='\"'>&co; \u20ac&#13;\r\n</a>"
                                            " <b>x</b> <t>x</t></r>");
        const auto utf16 = [](const QString &s) {
            return QByteArray(QStringEncoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom)(s));
        };
        TFixture f(utf16(text));
        auto *tree = f.Editor.TreeModel();
        // Row 1 is r, after the DOCTYPE; its child row 2 is t, after a and b.
        const QModelIndex r = tree->index(1, 0);
        QVERIFY(tree->setData(tree->index(2, 1, r), QStringLiteral("y")));
        QString expected = text;
        expected.replace(QStringLiteral("<t>x</t>"), QStringLiteral("<t>y</t>"));
        QCOMPARE(f.Editor.Save(), utf16(expected));
    }

    // Values show as a reader sees them; typed text is written so that a
    // reader sees it again.
    void valuesShowAsReadAndTypedTextReadsBack()
    {
        TFixture f("<!DOCTYPE r [<!ENTITY co \"C\">]><r><a k=\"1&#9;2\t3&#10;4\r\n5&amp;\">&co; &amp;&#13;\r\n</a>"
                   "<p>Hello <b>big</b> <i>world</i></p><q>\n  <s/>\n</q></r>");
        auto *tree = f.Editor.TreeModel();
        const QModelIndex r = tree->index(1, 0);
        // &co; shows as written, &amp; as "&", &#13; as CR, and the raw CR LF as one LF.
        QCOMPARE(tree->index(0, 1, r).data().toString(), QStringLiteral("&co; &\r\n"));
        // p's value joins its own text pieces "Hello " and " "; b's and i's text is not part of
        // it.
        QCOMPARE(tree->index(1, 1, r).data().toString(), QStringLiteral("Hello  ")); // text of p itself
        QCOMPARE(tree->index(2, 1, r).data().toString(), QString());                 // layout only
        f.Select(tree->index(0, 0, r));
        // Attribute reading: references give tab and LF, while the raw tab and the raw CR LF each
        // become one space; "&amp;" gives "&".
        QCOMPARE(Rows(f.Editor.AttributeModel()), QStringList{"K=1\t2 3\n4 5&"});
        // The declared &co; is kept as a reference, the unknown &zz; is escaped, "<" and ">" are
        // escaped, and CR becomes &#13;; the tab and the quote are written as they are.
        QVERIFY(tree->setData(tree->index(0, 1, r), QStringLiteral("&co;&zz; <1>\r\t\"")));
        QVERIFY(f.Editor.AttributeModel()->setData(f.Editor.AttributeModel()->index(0, 1),
                                                   QStringLiteral("&co;\t\n\r\"<>&")));
        const QByteArray saved = f.Editor.Save();
        QVERIFY2(saved.contains("<a k=\"&co;&#9;&#10;&#13;&quot;&lt;&gt;&amp;\">&co;&amp;zz; &lt;1&gt;&#13;\t\"</a>"),
                 saved.constData());
        // Loaded again, both values read exactly as typed.
        TFixture again(saved);
        const QModelIndex a = again.Editor.TreeModel()->index(0, 1, again.Editor.TreeModel()->index(1, 0));
        QCOMPARE(a.data().toString(), QStringLiteral("&co;&zz; <1>\r\t\""));
        again.Select(a.siblingAtColumn(0));
        QCOMPARE(Rows(again.Editor.AttributeModel()), QStringList{"K=&co;\t\n\r\"<>&"});
    }

    // A reference is looked for a few characters ahead, not to the value's end:
    // a long value full of '&' without ';' is read and typed in one pass.
    void ampersandsWithoutSemicolonsInALongValue()
    {
        const QString typed = QStringLiteral("&").repeated(300000);
        // 300000 "&amp" without a semicolon: text that holds no references.
        TFixture read("<!DOCTYPE r [<!ENTITY co \"C\">]><r>" + QByteArray("&amp").repeated(300000) + "</r>");
        QCOMPARE(read.Editor.TreeModel()->index(1, 1).data().toString(), QStringLiteral("&amp").repeated(300000));
        QVERIFY(read.Editor.ReadOnly()); // no document: shown, never written
        TFixture f("<!DOCTYPE r [<!ENTITY co \"C\">]><r>x</r>");
        QVERIFY(f.Editor.TreeModel()->setData(f.Editor.TreeModel()->index(1, 1), typed));
        // Each typed "&" is written as "&amp;".
        QVERIFY(f.Editor.Save().endsWith("<r>" + QByteArray("&amp;").repeated(300000) + "</r>"));
    }

    // Readable output indents elements that hold elements only: the text of
    // an element, blanks included, is written as it stands.
    void readableOutputLeavesTextAsItIs()
    {
        TFixture f("<r><p>Hello <b>big</b> <i>world</i></p><s>t<u/></s><v><w>1</w><x a=\"1\"/></v></r>");
        f.Editor.SetOutput(TXmlOutput::Readable);
        // p and s hold text and are written as they stand; only v, which holds elements alone, has
        // its children indented.
        QCOMPARE(f.Editor.Save(),
                 QByteArray("<r>\r\n  <p>Hello <b>big</b> <i>world</i></p>\r\n  <s>t<u/></s>\r\n"
                            "  <v>\r\n    <w>1</w>\r\n    <x a=\"1\" />\r\n  </v>\r\n</r>\r\n"));
    }

    void keepsCommentsPisAndDoctype()
    {
        const QByteArray xml =
            "<?xml version=\"1.0\"?><!DOCTYPE a><?pi data?><a z=\"1\" a=\"2\"><!--c--><![CDATA[x<y]]></a>";
        TFixture f(xml);
        QCOMPARE(
            f.Editor.Save(),
            QByteArray("<?xml version=\"1.0\"?><!DOCTYPE a><?pi data?><a z=\"1\" a=\"2\"><!--c--><![CDATA[x<y]]></a>"));
        // The declaration, DOCTYPE and PI show as rows with readable kind names and their content
        // as the value.
        QCOMPARE(Rows(f.Editor.TreeModel()), (QStringList{"Xml=version=\"1.0\"", "Doctype=a", "Pi=data", "A="}));
        // The comment and the CDATA section are children of a, each with its text as the value.
        QCOMPARE(Rows(f.Editor.TreeModel(), f.Editor.TreeModel()->index(3, 0)),
                 (QStringList{"Comment=c", "Cdata=x<y"}));
    }
};

QTEST_MAIN(XmlEditorTest)
#include "xmleditor_test.moc"
