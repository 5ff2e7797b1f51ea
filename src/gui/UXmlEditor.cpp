/*
 * Applies user edits to a TXmlDocument and keeps a tree model and an attribute model in step with
 * it. Each editing method runs its work inside Change, which refuses while read-only or when
 * nothing loaded, and emits XmlChanged only when the edit lambda returns true. Current is the
 * selected node and AttrIndex the selected attribute row, with -1 for none; selecting a node
 * clears the row and resets the attribute model. Structural edits end with Rebuild, attribute
 * edits with AttributesChanged. New nodes and attributes are forgotten in the document's layout,
 * so they are written the writer's way.
 */
#include "gui/UXmlEditor.h"

#include "gui/UXmlModels.h"

#include <utility>
#include <vector>

namespace {

// Given by InsertElement when Before or After would put an element at document level, beside the
// root element or any other top-level node.
const QString NoSecondRoot = QStringLiteral("You cannot insert another root element!");
const QString DefaultStylesheet = QStringLiteral("type=\"text/xsl\" href=\"mystylesheet.xsl\"");

// Nearest sibling in the direction of step's sign, skipping text nodes, so a move jumps over the
// blanks between tags; null at either end. Only the sign counts: a step of -3 acts like -1.
pugi::xml_node Sibling(pugi::xml_node node, int step)
{
    pugi::xml_node s = step < 0 ? node.previous_sibling() : node.next_sibling();
    while (s && s.type() == pugi::node_pcdata)
        s = step < 0 ? s.previous_sibling() : s.next_sibling();
    return s;
}

// '&' is replaced first so that the ampersands of the references added after it are not escaped
// again; for example a"b becomes "a&quot;b".
QString QuoteAttribute(const QString &value)
{
    QString v = value;
    v.replace('&', QStringLiteral("&amp;")).replace('<', QStringLiteral("&lt;")).replace('"', QStringLiteral("&quot;"));
    return '"' + v + '"';
}

// Pseudo-attributes of a processing instruction, read as the attributes of
// a stand-in element; false when they are not well-formed.
bool ParsePseudoAttributes(const QString &text, std::vector<std::pair<QString, QString>> *out)
{
    pugi::xml_document doc;
    // Wrapping the text as the attributes of an empty element named x lets the parser check the
    // name="value" syntax: href="a.xsl" is read from <x href="a.xsl"/>. Pairs are appended to out
    // only after the parse succeeds.
    const QByteArray probe = "<x " + Utf8(text) + "/>";
    if (!doc.load_buffer(probe.constData(), size_t(probe.size())))
        return false;
    for (pugi::xml_attribute a = doc.document_element().first_attribute(); a; a = a.next_attribute())
        out->emplace_back(FromUtf8(a.name()), FromUtf8(a.value()));
    return true;
}

} // namespace

// Both models get this editor as their Qt parent.
TXmlEditor::TXmlEditor(QObject *parent)
    : QObject(parent), Tree(new TXmlTreeModel(this)), Attributes(new TXmlAttributeModel(this))
{
}

TXmlEditor::~TXmlEditor() = default;

// Selection and both models are reset and CurrentChanged is emitted even when loading fails;
// Loaded, which Change and Edited check, records the result.
bool TXmlEditor::Load(const QByteArray &bytes, QString *error)
{
    Loaded = Document.Load(bytes, error);
    Current = pugi::xml_node();
    AttrIndex = -1;
    Rebuild();
    emit CurrentChanged();
    return Loaded;
}

void TXmlEditor::SetReadOnly(bool on)
{
    // An unchanged setting skips the model resets.
    if (Locked == on)
        return;
    Locked = on;
    Rebuild(); // the views ask again what may be edited
}

void TXmlEditor::Rebuild()
{
    Tree->Reset();
    Attributes->Reset();
}

void TXmlEditor::AttributesChanged()
{
    // Having attributes or not decides whether an element is single, and
    // so whether the tree shows it.
    if (HideSingles)
        Tree->Reset();
    Attributes->Reset();
}

// Nothing is emitted before a successful load.
void TXmlEditor::Edited()
{
    if (Loaded)
        emit XmlChanged();
}

// The checks come first, so the lambda never runs on a read-only or unloaded document; a lambda
// that returns false refuses without emitting XmlChanged.
bool TXmlEditor::Change(const std::function<bool()> &edit)
{
    if (ReadOnly() || !Loaded || !edit())
        return false;
    Edited();
    return true;
}

// For changes not made through Change: only a structural change resets the tree model, and the
// attribute model is left as it is.
void TXmlEditor::NotifyEdited(bool structure)
{
    if (structure)
        Tree->Reset();
    Edited();
}

void TXmlEditor::SetSingleElementsAsAttributes(bool on)
{
    SingleAsAttributes = on;
    Attributes->Reset();
}

void TXmlEditor::SetHideSingleElements(bool on)
{
    HideSingles = on;
    Tree->Reset();
}

void TXmlEditor::SetReadableNames(bool on)
{
    Readable = on;
    Rebuild();
}

// Lowercases the whole name, then capitalizes the first character only when it is an ASCII letter:
// "ORDER_ID" shows as "Order_id", while "_ID" shows as "_id". out[0] exists because empty names
// return early.
QString TXmlEditor::DisplayName(const QString &name) const
{
    if (!Readable || name.isEmpty())
        return name;
    QString out = name.toLower();
    if (out[0] >= 'a' && out[0] <= 'z')
        out[0] = out[0].toUpper();
    return out;
}

void TXmlEditor::SetCurrent(const QModelIndex &treeIndex)
{
    SetCurrentNode(TXmlTreeModel::NodeOf(treeIndex));
}

void TXmlEditor::SetCurrentNode(pugi::xml_node node)
{
    Current = node;
    AttrIndex = -1;
    Attributes->Reset();
    emit CurrentChanged();
}

// The row is kept only when the attribute model has an attribute at it; otherwise the selection is
// cleared to -1.
void TXmlEditor::SetAttributeRow(int row)
{
    AttrIndex = Attributes->AttributeAt(row) ? row : -1;
}

QString TXmlEditor::CurrentSource() const
{
    return QString::fromUtf8(CurrentSourceUtf8());
}

// No selection gives empty bytes.
QByteArray TXmlEditor::CurrentSourceUtf8() const
{
    return Current ? Document.NodeText(Current) : QByteArray();
}

// The root element can never be deleted. The selection is cleared right after removal, so Current
// does not keep pointing at the removed node.
bool TXmlEditor::DeleteElement()
{
    return Change([&] {
        if (!Current || Current == Document.RootElement())
            return false;
        RemoveTree(Current);
        SetCurrentNode(pugi::xml_node());
        Rebuild();
        return true;
    });
}

// Sub adds the new element as the first child and only under an element; Before and After put it
// beside Current and are refused at document level. The new element is always named "element".
bool TXmlEditor::InsertElement(TXmlInsertPlace place, QString *message)
{
    return Change([&] {
        if (!Current)
            return false;
        pugi::xml_node parent = Current.parent();
        pugi::xml_node added;
        if (place == TXmlInsertPlace::Sub) {
            if (Current.type() != pugi::node_element)
                return false;
            added = Current.prepend_child(pugi::node_element);
        } else if (parent.type() == pugi::node_document) {
            if (message)
                *message = NoSecondRoot;
            return false;
        } else {
            added = place == TXmlInsertPlace::Before ? parent.insert_child_before(pugi::node_element, Current)
                                                     : parent.insert_child_after(pugi::node_element, Current);
        }
        Document.Layout().Forget(added);
        added.set_name("element");
        Rebuild();
        return true;
    });
}

// An empty comment goes before Current; the document node itself has no parent and is refused.
bool TXmlEditor::InsertComment()
{
    return Change([&] {
        if (!Current || !Current.parent())
            return false;
        if (Current.type() == pugi::node_declaration)
            return false; // nothing may come before the declaration
        Current.parent().insert_child_before(pugi::node_comment, Current);
        Rebuild();
        return true;
    });
}

// A move swaps Current with its nearest non-text sibling; neither may be the declaration, so it
// keeps its place first.
bool TXmlEditor::MoveElement(int step)
{
    return Change([&] {
        if (!Current || !Current.parent() || step == 0)
            return false;
        const pugi::xml_node other = Sibling(Current, step);
        // The declaration stays the document's first node.
        if (!other || other.type() == pugi::node_declaration || Current.type() == pugi::node_declaration)
            return false;
        pugi::xml_node parent = Current.parent();
        if (step < 0)
            parent.insert_move_before(Current, other);
        else
            parent.insert_move_after(Current, other);
        Rebuild();
        return true;
    });
}

bool TXmlEditor::AddAttribute()
{
    return Change([&] {
        if (!Current || Current.type() != pugi::node_element)
            return false;
        Document.Layout().Forget(Current.append_attribute("attribute"));
        // The new row is the one a user goes on with (naming it, deleting it).
        AttrIndex = 0;
        for (pugi::xml_attribute a = Current.first_attribute(); a.next_attribute(); a = a.next_attribute())
            ++AttrIndex;
        AttributesChanged();
        return true;
    });
}

// Refused when no row is selected or the row holds no attribute; the row is cleared after removal.
bool TXmlEditor::DeleteAttribute()
{
    return Change([&] {
        const pugi::xml_attribute a = Attributes->AttributeAt(AttrIndex);
        if (!Current || AttrIndex < 0 || !a)
            return false;
        Current.remove_attribute(a);
        AttrIndex = -1;
        AttributesChanged();
        return true;
    });
}

// Snapshots every attribute's name, value, Singles membership and read layout, swaps the selected
// one with its neighbour, then rebuilds the list. With a, b, c, AttrIndex 2 and step -1: to is 1,
// the order becomes a, c, b and the selection follows to row 1.
bool TXmlEditor::MoveAttribute(int step)
{
    return Change([&] {
        struct TKept {
            QByteArray name, value;
            bool single;
            TXmlAttributeLayout layout;
        };
        TXmlLayout &layout = Document.Layout();
        std::vector<TKept> list;
        for (pugi::xml_attribute a = Current.first_attribute(); a; a = a.next_attribute()) {
            const TXmlAttributeLayout *read = layout.Attribute(a);
            list.push_back({a.name(), a.value(), layout.Singles.contains(a.internal_object()),
                            read ? *read : TXmlAttributeLayout()});
        }
        const int to = AttrIndex + (step < 0 ? -1 : 1);
        if (!Current || AttrIndex < 0 || AttrIndex >= int(list.size()) || to < 0 || to >= int(list.size()))
            return false;
        std::swap(list[size_t(AttrIndex)], list[size_t(to)]);
        // pugixml cannot reorder attributes: they are written again in the new order.
        for (pugi::xml_attribute a = Current.first_attribute(); a; a = a.next_attribute())
            layout.Forget(a);
        Current.remove_attributes();
        for (const TKept &kept : list) {
            pugi::xml_attribute a = Current.append_attribute(kept.name.constData());
            a.set_value(kept.value.constData());
            if (kept.single)
                layout.Singles.insert(a.internal_object());
            // Only a layout that differs from a single leading space and a bare "=" is stored
            // again.
            if (kept.layout.Lead != " " || kept.layout.Equals != "=")
                layout.Attributes.insert(a.internal_object(), kept.layout);
        }
        AttrIndex = to;
        Attributes->Reset();
        return true;
    });
}

// The first top-level comment anywhere in the document, not only before the root; empty when there
// is none.
QString TXmlEditor::DocumentComment() const
{
    for (pugi::xml_node n = Document.Root().first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_comment)
            return ValueOf(n);
    return {};
}

// Inserts right after a leading declaration, otherwise as the first child, so the node always
// lands before the root element; on an empty document it becomes the only child.
pugi::xml_node TXmlEditor::PrologInsertPoint(pugi::xml_node_type type)
{
    pugi::xml_node root = Document.Root();
    const pugi::xml_node first = root.first_child();
    // Stays in the prolog, before the root element.
    const pugi::xml_node added =
        first.type() == pugi::node_declaration ? root.insert_child_after(type, first) : root.prepend_child(type);
    Document.Layout().Forget(added);
    return added;
}

bool TXmlEditor::SetDocumentComment(const QString &text, QString *message)
{
    return Change([&] {
        // XML forbids "--" inside a comment and a trailing "-", which would make "--->".
        if (text.contains(QStringLiteral("--")) || text.endsWith('-')) {
            if (message)
                *message = QStringLiteral("A comment cannot hold \"--\" or end with \"-\".");
            return false;
        }
        if (const QString refused = Document.CheckEncoding(text, TXmlPlace::Comment); !refused.isEmpty()) {
            if (message)
                *message = refused;
            return false;
        }
        pugi::xml_node comment;
        for (pugi::xml_node n = Document.Root().first_child(); n && !comment; n = n.next_sibling())
            if (n.type() == pugi::node_comment)
                comment = n;
        // With no comment yet, empty text is refused; an existing comment is kept and set empty
        // instead.
        if (!comment) {
            if (text.isEmpty())
                return false;
            comment = PrologInsertPoint(pugi::node_comment);
        }
        comment.set_value(Utf8(text).constData());
        Rebuild();
        return true;
    });
}

// The value of the first stylesheet node that has one, otherwise the preset.
QString TXmlEditor::StylesheetPreset() const
{
    for (pugi::xml_node n = Document.Root().first_child(); n; n = n.next_sibling())
        if (KindOf(n) == TXmlNodeKind::Stylesheet && *n.value())
            return FromUtf8(n.value());
    return DefaultStylesheet;
}

// Text holding "href=" is taken as the whole pseudo-attribute list once it parses. Other text is
// the href alone: it replaces the href of the existing sheet's pairs and keeps the rest, or is
// appended. With type="text/xsl" href="a.xsl" and the entry b.xsl the value becomes
// type="text/xsl" href="b.xsl".
bool TXmlEditor::SetStylesheet(const QString &entry, QString *message)
{
    return Change([&] {
        const auto fail = [message](const QString &text) {
            if (message)
                *message = text;
            return false;
        };
        // "?>" would end the processing instruction early.
        if (entry.contains(QStringLiteral("?>")))
            return fail(QStringLiteral("The stylesheet string cannot hold \"?>\"."));
        pugi::xml_node sheet;
        for (pugi::xml_node n = Document.Root().first_child(); n && !sheet; n = n.next_sibling())
            if (KindOf(n) == TXmlNodeKind::Stylesheet)
                sheet = n;
        std::vector<std::pair<QString, QString>> pseudo;
        QString value;
        if (entry.contains(QStringLiteral("href="))) {
            if (!ParsePseudoAttributes(entry, &pseudo))
                return fail(QStringLiteral("The stylesheet string is not a list of name=\"value\" pairs."));
            value = entry.trimmed();
        } else {
            // An existing value that does not parse is dropped, leaving just the href.
            if (sheet && !ParsePseudoAttributes(FromUtf8(sheet.value()), &pseudo))
                pseudo.clear();
            bool replaced = false;
            for (auto &[name, v] : pseudo)
                if (name == QStringLiteral("href")) {
                    v = entry;
                    replaced = true;
                }
            if (!replaced)
                pseudo.emplace_back(QStringLiteral("href"), entry);
            QStringList parts;
            for (const auto &[name, v] : pseudo)
                parts << name + '=' + QuoteAttribute(v);
            value = parts.join(' ');
        }
        if (const QString refused = Document.CheckEncoding(value, TXmlPlace::Instruction); !refused.isEmpty())
            return fail(refused);
        if (!sheet) {
            sheet = PrologInsertPoint(pugi::node_pi);
            sheet.set_name("xml-stylesheet");
        }
        sheet.set_value(Utf8(value).constData());
        Rebuild();
        return true;
    });
}

// Replaces the selected element with the parsed text. When both the conforming reader and pugixml
// fail, the reader's reason is given; pugixml must find exactly one element; then encoding is
// checked, then the reader's verdict. The text is parsed again into the document itself and
// checked as a whole before Current goes.
bool TXmlEditor::ApplySource(const QString &text, QString *message)
{
    const auto refuse = [message](const QString &why) {
        if (message)
            *message = why;
        return false;
    };
    return Change([&] {
        if (!Current || Current.type() != pugi::node_element)
            return false;
        const QString notOne = QStringLiteral("The source is not one well-formed element");
        // A conforming reader judges it, knowing the entities the document declares.
        const TXmlReaderFault fault = ReadAsXmlFragment(Document.Prolog(), text);
        pugi::xml_document probe;
        const QByteArray bytes = Utf8(text);
        const pugi::xml_parse_result parsed =
            probe.load_buffer(bytes.constData(), size_t(bytes.size()), XmlFragmentParseFlags, pugi::encoding_utf8);
        const pugi::xml_node element = probe.first_child();
        if (!parsed && !fault.Ok())
            return refuse(notOne + QStringLiteral(": ") + fault.Described() + '.');
        if (!parsed || !element || element.type() != pugi::node_element || element.next_sibling())
            return refuse(notOne + '.');
        if (const QString refused = Document.CheckEncoding(element); !refused.isEmpty())
            return refuse(refused);
        if (!fault.Ok())
            return refuse(notOne + QStringLiteral(": ") + fault.Described() + '.');
        // Parsed into the document itself: its values stay where they were
        // read, which tells the quotes of its attributes (see Settle).
        pugi::xml_node parent = Current.parent();
        // The appended nodes are those after this last child, or all children when the parent had
        // none.
        const pugi::xml_node last = parent.last_child();
        if (!parent.append_buffer(bytes.constData(), size_t(bytes.size()), XmlFragmentParseFlags, pugi::encoding_utf8))
            return refuse(notOne + '.');
        pugi::xml_node added;
        for (pugi::xml_node n = last ? last.next_sibling() : parent.first_child(); n;) {
            const pugi::xml_node next = n.next_sibling();
            if (!added && n.type() == pugi::node_element)
                added = n;
            else
                RemoveTree(n); // the blanks around the element
            n = next;
        }
        // The element goes where Current stands; its spacing siblings have already been removed.
        parent.insert_move_before(added, Current);
        Document.Settle(added, bytes);
        // Judged as though Current were already gone and added stood in its place; on failure only
        // added is removed and Current stays as it was.
        if (const TXmlReaderFault fault = Document.CheckWhole(Current); !fault.Ok()) {
            RemoveTree(added);
            return refuse(QStringLiteral("The source cannot be applied: the document would not be well-formed: ")
                          + fault.Described() + '.');
        }
        RemoveTree(Current);
        SetCurrentNode(added);
        Rebuild();
        return true;
    });
}
