#pragma once
// Item models of the XML editor: the element tree (Tag, Value) and the
// attribute list (Name, Value) of the current node. An index carries its
// pugixml node; the editor resets the models after every structural edit,
// so no index outlives the node it names.
#include "gui/UXmlDocument.h"

#include <QAbstractItemModel>
#include <QAbstractTableModel>
#include <QHash>
#include <QVector>

class TXmlEditor;
class QIcon;

// The picture of a node kind (TXmlNodeKind), or of an attribute row.
constexpr int AttributeKind = -1;
QIcon XmlKindIcon(int kind);

class TXmlTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit TXmlTreeModel(TXmlEditor *editor);
    // The tree shows this many levels; a tree view lays out expanded levels
    // by recursion, so deeper ones are left to the element source.
    static constexpr int MaxDepth = TXmlDocument::TreeDepth;
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    static pugi::xml_node NodeOf(const QModelIndex &index);
    QModelIndex IndexOf(pugi::xml_node node, int column = 0) const;
    // The children the tree shows: root-level nodes unfiltered, below them
    // all but text, and no single elements when those are hidden.
    QVector<pugi::xml_node> VisibleChildren(pugi::xml_node parent) const;
    void Reset();

private:
    TXmlEditor *Editor;
    // Children and rows, found once per parent until the next reset: a
    // view asks for every row, and a parent may hold thousands.
    mutable QHash<pugi::xml_node_struct *, QVector<pugi::xml_node>> Children;
    mutable QHash<pugi::xml_node_struct *, int> Rows;
    const QVector<pugi::xml_node> &CachedChildren(pugi::xml_node parent) const;
};

class TXmlAttributeModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TXmlAttributeModel(TXmlEditor *editor);
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // A row is an attribute (its index) or, with single elements shown as
    // attributes, one of those child elements.
    pugi::xml_attribute AttributeAt(int row) const;
    pugi::xml_node SingleElementAt(int row) const;
    void Reset();

private:
    TXmlEditor *Editor;
    int AttributeCount() const;
    QVector<pugi::xml_node> SingleElements() const;
};
