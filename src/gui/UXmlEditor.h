#pragma once
// The XML editor without its widgets: the document, the element tree and
// attribute list models over it, the current node, the view options and
// every element, attribute and document command. Each edit ends in
// XmlChanged(), which a data-aware control turns into writing the field.
#include "gui/UXmlDocument.h"

#include <QObject>

#include <functional>

class TXmlTreeModel;
class TXmlAttributeModel;
class QModelIndex;

enum class TXmlInsertPlace { Before, After, Sub };

class TXmlEditor : public QObject {
    Q_OBJECT
public:
    explicit TXmlEditor(QObject *parent = nullptr);
    ~TXmlEditor() override;

    // An empty or malformed value clears the document and both models;
    // nothing counts as loaded then, so no edit is reported for writing.
    bool Load(const QByteArray &bytes, QString *error = nullptr);
    bool IsLoaded() const { return Loaded; }
    QByteArray Save() const { return Document.Save(); }
    TXmlDocument &Doc() { return Document; }

    // A value that may not change, or that is not one well-formed document
    // (see TXmlDocument::Fault): the models take no edits and every command
    // does nothing.
    bool ReadOnly() const { return Locked || !Document.Fault().isEmpty(); }
    void SetReadOnly(bool on);

    TXmlTreeModel *TreeModel() const { return Tree; }
    TXmlAttributeModel *AttributeModel() const { return Attributes; }

    // View options.
    bool SingleElementsAsAttributes() const { return SingleAsAttributes; }
    void SetSingleElementsAsAttributes(bool on);
    bool HideSingleElements() const { return HideSingles; }
    void SetHideSingleElements(bool on);
    bool ReadableNames() const { return Readable; }
    void SetReadableNames(bool on);
    TXmlOutput Output() const { return Document.Output; }
    void SetOutput(TXmlOutput output) { Document.Output = output; }
    QString DisplayName(const QString &name) const;

    pugi::xml_node CurrentNode() const { return Current; }
    void SetCurrent(const QModelIndex &treeIndex);
    void SetCurrentNode(pugi::xml_node node);
    // The attribute the attribute commands act on, -1 for none. A view
    // shows this row selected whenever the attribute list is refilled.
    int AttributeIndex() const { return AttrIndex; }
    void SetAttributeRow(int row);
    QString CurrentSource() const;
    QByteArray CurrentSourceUtf8() const;

    // Element commands; false when nothing could be done (message says why
    // when the user should be told).
    bool DeleteElement();
    bool InsertElement(TXmlInsertPlace place, QString *message = nullptr);
    bool InsertComment();
    bool MoveElement(int step);
    // Attribute commands.
    bool AddAttribute();
    bool DeleteAttribute();
    bool MoveAttribute(int step);
    // Document commands: the caller asks the user and calls these only on OK.
    QString DocumentComment() const;
    bool SetDocumentComment(const QString &text, QString *message = nullptr);
    QString StylesheetPreset() const;
    bool SetStylesheet(const QString &entry, QString *message = nullptr);
    // The source memo: applied only when a conforming reader takes the text
    // as one well-formed element in the document, and the document with it.
    bool ApplySource(const QString &text, QString *message = nullptr);

    // Edits made through the models report here.
    void NotifyEdited(bool structure);
    // An edit the document cannot take: the models refuse it and say why.
    void Refuse(const QString &message) { emit EditRefused(message); }

signals:
    void XmlChanged();
    void EditRefused(const QString &message);
    void CurrentChanged();

private:
    TXmlDocument Document;
    TXmlTreeModel *Tree;
    TXmlAttributeModel *Attributes;
    pugi::xml_node Current;
    int AttrIndex = -1;
    bool Loaded = false;
    bool Locked = false;
    bool SingleAsAttributes = false;
    bool HideSingles = false;
    bool Readable = true;

    void Rebuild();
    void AttributesChanged();
    void Edited();
    // Every command changes the document through here: a read-only or empty
    // document takes no change, and a change done is reported for writing.
    bool Change(const std::function<bool()> &edit);
    pugi::xml_node PrologInsertPoint(pugi::xml_node_type type);
};
