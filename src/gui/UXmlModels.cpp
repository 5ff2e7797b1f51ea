/*
 * Two Qt item models over the editor's document. One is a tree of nodes with name and value
 * columns; the other is a flat table of the current node's attributes, followed by its
 * single-element children when the editor asks for that. Both read everything through their
 * TXmlEditor and keep nothing of the document except the tree's per-parent child lists, which
 * Reset drops. Every edit passes the shared name or value check and then the encoding check before
 * any byte changes. A refusal goes out through Editor->Refuse; an accepted edit emits dataChanged
 * and tells the editor through NotifyEdited whether the tree's shape may be affected.
 */
#include "gui/UXmlModels.h"

#include "gui/UXmlEditor.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace {

// Each model index carries the node's internal struct pointer, and this turns it back into a
// handle, so an index is meaningful only while that node exists.
pugi::xml_node NodeFromPointer(void *p)
{
    return pugi::xml_node(static_cast<pugi::xml_node_struct *>(p));
}

// A node's picture: its kind's letter on the kind's colour, drawn once.
QIcon KindIcon(int kind)
{
    // Each kind's icon is built on first request and kept in this static table for the rest of the
    // run.
    static QHash<int, QIcon> icons;
    if (const auto it = icons.constFind(kind); it != icons.cend())
        return *it;
    struct TLook {
        QChar letter;
        QColor color;
    };
    const auto look = [kind]() -> TLook {
        switch (TXmlNodeKind(kind)) {
        case TXmlNodeKind::Element: return {'E', QColor(0x34, 0x65, 0xa4)};
        case TXmlNodeKind::Comment: return {'!', QColor(0x4e, 0x9a, 0x06)};
        case TXmlNodeKind::CData: return {'C', QColor(0x75, 0x50, 0x7b)};
        case TXmlNodeKind::Declaration: return {'?', QColor(0x55, 0x57, 0x53)};
        case TXmlNodeKind::Stylesheet: return {'S', QColor(0xc1, 0x7d, 0x11)};
        case TXmlNodeKind::DocType: return {'D', QColor(0x8f, 0x59, 0x02)};
        case TXmlNodeKind::CharData: return {'T', QColor(0x2e, 0x34, 0x36)};
        default: break;
        }
        // Kinds outside the cases above end here: attributes get their own look, and every other
        // kind shares the final fallback look.
        if (kind == AttributeKind)
            return {'@', QColor(0xcc, 0x00, 0x00)};
        return {'P', QColor(0xce, 0x5c, 0x00)};
    }();
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(look.color);
    painter.drawRoundedRect(QRectF(1, 1, 14, 14), 3, 3);
    QFont font = painter.font();
    font.setPixelSize(11);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString(look.letter));
    painter.end();
    // insert returns an iterator to the stored icon, so callers get the cached copy.
    return *icons.insert(kind, QIcon(pixmap));
}

} // namespace

QIcon XmlKindIcon(int kind)
{
    return KindIcon(kind);
}

TXmlTreeModel::TXmlTreeModel(TXmlEditor *editor) : QAbstractItemModel(editor), Editor(editor) {}

QVector<pugi::xml_node> TXmlTreeModel::VisibleChildren(pugi::xml_node parent) const
{
    QVector<pugi::xml_node> out;
    // Character data is never a row of its own. Single elements are hidden only below the document
    // level, so a document whose root element is single still shows it.
    const bool rootLevel = parent.type() == pugi::node_document;
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_pcdata)
            continue;
        if (!rootLevel && Editor->HideSingleElements() && IsSingleElement(c))
            continue;
        out.append(c);
    }
    return out;
}

const QVector<pugi::xml_node> &TXmlTreeModel::CachedChildren(pugi::xml_node parent) const
{
    auto it = Children.find(parent.internal_object());
    if (it == Children.end()) {
        // Each parent's children are listed once and kept, with each child's row stored in Rows
        // for IndexOf; both tables are kept until Reset. A parent whose DepthOf is MaxDepth - 1 or
        // more gets an empty list, so the tree ends there.
        const bool tooDeep = parent.type() != pugi::node_document && DepthOf(parent) + 1 >= MaxDepth;
        it = Children.insert(parent.internal_object(), tooDeep ? QVector<pugi::xml_node>() : VisibleChildren(parent));
        for (int row = 0; row < it->size(); ++row)
            Rows.insert((*it)[row].internal_object(), row);
    }
    return *it;
}

pugi::xml_node TXmlTreeModel::NodeOf(const QModelIndex &index)
{
    return index.isValid() ? NodeFromPointer(index.internalPointer()) : pugi::xml_node();
}

QModelIndex TXmlTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    // Rows count only the parent's visible children. An invalid parent stands for the document
    // root, whose children are the top-level rows.
    if (column < 0 || column > 1 || row < 0)
        return {};
    const pugi::xml_node p = parent.isValid() ? NodeOf(parent) : Editor->Doc().Root();
    const QVector<pugi::xml_node> &children = CachedChildren(p);
    if (row >= children.size())
        return {};
    return createIndex(row, column, children[row].internal_object());
}

QModelIndex TXmlTreeModel::IndexOf(pugi::xml_node node, int column) const
{
    if (!node || node.type() == pugi::node_document)
        return {};
    // Building the parent's list is what fills Rows. A node missing from it, because it is a
    // hidden single element or lies below the depth limit, has no index.
    CachedChildren(node.parent());
    const auto row = Rows.constFind(node.internal_object());
    return row == Rows.cend() ? QModelIndex() : createIndex(*row, column, node.internal_object());
}

QModelIndex TXmlTreeModel::parent(const QModelIndex &child) const
{
    const pugi::xml_node node = NodeOf(child);
    // A top-level node's parent is the document, for which IndexOf returns the invalid root index.
    return node ? IndexOf(node.parent()) : QModelIndex();
}

int TXmlTreeModel::rowCount(const QModelIndex &parent) const
{
    // Only column 0 carries children.
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return int(CachedChildren(parent.isValid() ? NodeOf(parent) : Editor->Doc().Root()).size());
}

int TXmlTreeModel::columnCount(const QModelIndex &) const
{
    return 2;
}

QVariant TXmlTreeModel::data(const QModelIndex &index, int role) const
{
    const pugi::xml_node node = NodeOf(index);
    if (!node)
        return {};
    // The shown name may be made readable, but EditRole gives the stored name, so an edit starts
    // from the real name and is compared with it.
    if (role == Qt::DisplayRole)
        return index.column() == 0 ? Editor->DisplayName(NameOf(node)) : ValueOf(node);
    if (role == Qt::EditRole)
        return index.column() == 0 ? NameOf(node) : ValueOf(node);
    if (role == Qt::UserRole)
        return int(KindOf(node));
    if (role == Qt::DecorationRole && index.column() == 0)
        return KindIcon(int(KindOf(node)));
    // The tooltip appears only on a node that has children but sits at the cut-off, to say why
    // they are not shown.
    if (role == Qt::ToolTipRole && index.column() == 0 && node.first_child() && DepthOf(node) + 1 >= MaxDepth)
        return QStringLiteral("Elements nested deeper than %1 levels are not shown in the tree.").arg(MaxDepth);
    return {};
}

bool TXmlTreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const pugi::xml_node node = NodeOf(index);
    if (!node || role != Qt::EditRole || Editor->ReadOnly())
        return false;
    const QString text = value.toString();
    // Text left as it was returns success without touching the document or reporting a change.
    if (text == data(index, Qt::EditRole).toString())
        return true; // nothing changed, nothing to write
    QString refused = index.column() == 0 ? CheckName(node, text) : CheckValue(node, text);
    if (refused.isEmpty()) // before anything is written: the document's encoding must hold it
        refused = Editor->Doc().CheckEncoding(text, index.column() == 0 ? TXmlPlace::Name : ValuePlace(node));
    if (!refused.isEmpty()) {
        Editor->Refuse(refused);
        return false;
    }
    const bool ok = index.column() == 0 ? SetName(node, text) : SetValue(node, text, Editor->Doc().Entities());
    // A setter may still fail, and then nothing is reported.
    if (!ok)
        return false;
    emit dataChanged(index, index);
    // false, because a new name or value leaves the tree's rows where they were.
    Editor->NotifyEdited(false);
    return true;
}

QVariant TXmlTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == 0 ? QStringLiteral("Tag") : QStringLiteral("Value");
}

Qt::ItemFlags TXmlTreeModel::flags(const QModelIndex &index) const
{
    const pugi::xml_node node = NodeOf(index);
    if (!node)
        return Qt::NoItemFlags;
    // Only elements and processing instructions have a name to change; the
    // declaration is kept as it is.
    const bool editable = !Editor->ReadOnly()
        && (index.column() == 0 ? node.type() == pugi::node_element || node.type() == pugi::node_pi
                                : node.type() != pugi::node_declaration);
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | (editable ? Qt::ItemIsEditable : Qt::NoItemFlags);
}

void TXmlTreeModel::Reset()
{
    // Both caches hold node handles, so dropping them inside a reset makes views rebuild every
    // list from the document as it is now.
    beginResetModel();
    Children.clear();
    Rows.clear();
    endResetModel();
}

TXmlAttributeModel::TXmlAttributeModel(TXmlEditor *editor) : QAbstractTableModel(editor), Editor(editor) {}

// Counted afresh on every call by walking the current node's attributes; a null node has none.
int TXmlAttributeModel::AttributeCount() const
{
    int n = 0;
    for (pugi::xml_attribute a = Editor->CurrentNode().first_attribute(); a; a = a.next_attribute())
        ++n;
    return n;
}

QVector<pugi::xml_node> TXmlAttributeModel::SingleElements() const
{
    QVector<pugi::xml_node> out;
    // Empty unless the editor shows single elements as attributes. Otherwise it holds the element
    // children that IsSingleElement accepts, in document order.
    if (!Editor->SingleElementsAsAttributes())
        return out;
    for (pugi::xml_node c = Editor->CurrentNode().first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && IsSingleElement(c))
            out.append(c);
    return out;
}

pugi::xml_attribute TXmlAttributeModel::AttributeAt(int row) const
{
    // Walks to the row-th attribute; a row past the last one or below zero gives a null attribute.
    pugi::xml_attribute a = Editor->CurrentNode().first_attribute();
    for (int i = 0; a && i < row; ++i)
        a = a.next_attribute();
    return row >= 0 ? a : pugi::xml_attribute();
}

pugi::xml_node TXmlAttributeModel::SingleElementAt(int row) const
{
    // Rows after the attributes belong to single elements. For example, with two attributes row 1
    // is still an attribute and row 2 is the first single element.
    const int i = row - AttributeCount();
    const QVector<pugi::xml_node> singles = SingleElements();
    return i >= 0 && i < singles.size() ? singles[i] : pugi::xml_node();
}

int TXmlAttributeModel::rowCount(const QModelIndex &parent) const
{
    // With no current node the table is empty.
    if (parent.isValid() || !Editor->CurrentNode())
        return 0;
    return AttributeCount() + int(SingleElements().size());
}

int TXmlAttributeModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant TXmlAttributeModel::data(const QModelIndex &index, int role) const
{
    // Icons are answered before the role filter below, which lets only display and edit roles
    // through.
    if (role == Qt::DecorationRole && index.isValid() && index.column() == 0) {
        if (AttributeAt(index.row()))
            return KindIcon(AttributeKind);
        if (const pugi::xml_node n = SingleElementAt(index.row()))
            return KindIcon(int(KindOf(n)));
        return {};
    }
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    QString name, value;
    if (const pugi::xml_attribute a = AttributeAt(index.row())) {
        name = FromUtf8(a.name());
        value = ValueOf(a);
    } else if (const pugi::xml_node n = SingleElementAt(index.row())) {
        name = NameOf(n);
        value = ValueOf(n);
    } else {
        return {};
    }
    if (index.column() == 1)
        return value;
    // As in the tree, only the shown name passes through DisplayName.
    return role == Qt::DisplayRole ? Editor->DisplayName(name) : name;
}

bool TXmlAttributeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || Editor->ReadOnly())
        return false;
    const QString typed = value.toString();
    if (typed == data(index, Qt::EditRole).toString())
        return true; // nothing changed, nothing to write
    // Attribute names are set from these UTF-8 bytes directly, while values and element names go
    // through the shared setters.
    const QByteArray text = Utf8(typed);
    bool ok = false;
    bool structure = false;
    QString refused;
    if (pugi::xml_attribute a = AttributeAt(index.row())) {
        refused =
            index.column() == 0 ? CheckAttributeName(Editor->CurrentNode(), a, typed) : CheckAttributeValue(typed);
        // An attribute value is checked for encoding as text, while an element's value is checked
        // at the place ValuePlace gives.
        if (refused.isEmpty())
            refused = Editor->Doc().CheckEncoding(typed, index.column() == 0 ? TXmlPlace::Name : TXmlPlace::Text);
        // ok stays false once anything is refused, so nothing is written.
        ok = refused.isEmpty()
            && (index.column() == 0 ? a.set_name(text.constData()) : SetValue(a, typed, Editor->Doc().Entities()));
    } else if (const pugi::xml_node n = SingleElementAt(index.row())) {
        refused = index.column() == 0 ? CheckName(n, typed) : CheckValue(n, typed);
        if (refused.isEmpty())
            refused = Editor->Doc().CheckEncoding(typed, index.column() == 0 ? TXmlPlace::Name : ValuePlace(n));
        ok = refused.isEmpty()
            && (index.column() == 0 ? SetName(n, typed) : SetValue(n, typed, Editor->Doc().Entities()));
        structure = ok; // the element shows in the tree as well
    }
    // A refusal is reported to the user; a setter that fails without a message just returns false.
    if (!refused.isEmpty())
        Editor->Refuse(refused);
    if (!ok)
        return false;
    emit dataChanged(index, index);
    // structure is true only for an edited single element, telling the editor that the tree may
    // change as well.
    Editor->NotifyEdited(structure);
    return true;
}

QVariant TXmlAttributeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == 0 ? QStringLiteral("Name") : QStringLiteral("Value");
}

Qt::ItemFlags TXmlAttributeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Every valid cell, names included, is editable unless the document is read-only.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | (Editor->ReadOnly() ? Qt::NoItemFlags : Qt::ItemIsEditable);
}

void TXmlAttributeModel::Reset()
{
    // This model caches nothing, so a reset only makes views read the current node's rows again.
    beginResetModel();
    endResetModel();
}
