#pragma once
// An XML document that keeps what Qt's DOM loses: attribute order,
// comments, processing instructions, the declaration and DOCTYPE, so a
// document can be edited and written back without reshuffling it.
#include "gui/UXmlNesting.h"
#include "gui/UXmlReaderCheck.h"
#include "gui/UXmlText.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVector>

#include <pugixml.hpp>

// Node kinds with the numbers the XML editor shows them by.
enum class TXmlNodeKind {
    Element = 0,
    Comment = 1,
    CData = 2,
    Declaration = 3,
    Stylesheet = 4,
    DocType = 5,
    ProcessingInstruction = 11,
    CharData = 12,
    Unknown = 13
};

enum class TXmlOutput { Compact, Readable };

// Where a text goes in the document: text and attribute values may carry
// character references, the other places hold their characters as they are.
enum class TXmlPlace { Name, Text, Comment, Instruction, CData, DocType };

class TXmlDocument {
public:
    // Levels the tree draws; kept as nodes are those and the children of
    // the deepest (the attribute list may show them). Content nested deeper
    // is held as its source bytes and written back as it stands.
    static constexpr int TreeDepth = 500;
    static constexpr int NodeDepth = TreeDepth + 1;
    // Reads the bytes; an empty or malformed value leaves the document empty.
    // A value the editor can read but a conforming reader does not take as
    // one well-formed document (text after the root, a second root, a bare
    // "&") is read all the same, for showing, with Fault() saying why.
    bool Load(const QByteArray &bytes, QString *error = nullptr);
    // Why the value read is no well-formed document; empty when it is one.
    // Such a document is never written back: what the view cannot hold
    // (text around the root) would be lost or changed.
    const QString &Fault() const { return NotWellFormed; }
    void Clear();
    bool IsEmpty() const { return !Doc.first_child(); }
    // Compact: as one run; readable: indented with CR LF line ends. In the
    // encoding the document was read in.
    // *lost, when given, tells whether a character was lost (see LosesCharacters).
    QByteArray Save(bool *lost = nullptr) const;
    // True when Save() cannot keep every character: a Latin-1 (or other
    // narrow) document that holds a character beyond it where no character
    // reference may stand (it is written as "?"). In text and attribute
    // values such characters are written as references.
    bool LosesCharacters() const;
    // Empty when the document's encoding can hold the text at that place;
    // else a message that names the text and the character.
    QString CheckEncoding(const QString &text, TXmlPlace place) const;
    // The same for every name, comment, instruction and CDATA of a subtree.
    QString CheckEncoding(pugi::xml_node subtree) const;
    // A node (or the whole document) as UTF-8 text, for showing. Readable
    // output that would not fit (see ReadableFits) comes out compact.
    QByteArray NodeText(pugi::xml_node node) const;
    // Readable output indents every line by its depth: a deeply nested
    // document would grow without bound. False when its indentation alone
    // would outgrow the compact text several times over.
    bool ReadableFits(pugi::xml_node node) const;
    TXmlOutput Output = TXmlOutput::Compact;

    pugi::xml_node Root() const { return Doc; }
    pugi::xml_node RootElement() const { return Doc.document_element(); }
    // A stand-in for content nested deeper than NodeDepth.
    bool IsHeldAsSource(pugi::xml_node node) const;
    // Entities the document declares or refers to: "&name;" typed into a
    // value stays a reference to one of them.
    const TXmlEntityNames &Entities() const { return EntityNames; }
    // Settles the values of a subtree right after it was parsed into the document.
    // text is what it was parsed from, in UTF-8: the layout of its tags is kept.
    void Settle(pugi::xml_node top, const QByteArray &text);
    // How tags were written as read: a new node or attribute is forgotten
    // there, so it is written the writer's way; a moved attribute keeps its own.
    TXmlLayout &Layout() { return Marks; }
    // What comes before the root element that a reader of an element's
    // source needs: the declaration and the DOCTYPE with its entities.
    QString Prolog() const;
    // The document as it would be written (without skip and what is below
    // it, when given), read by a conforming reader.
    TXmlReaderFault CheckWhole(pugi::xml_node skip = {}) const;

private:
    pugi::xml_document Doc;
    pugi::xml_encoding Encoding = pugi::encoding_utf8;
    bool Bom = false;
    // The declared encoding, for a value read through the converters of
    // that name rather than by the parser; empty otherwise.
    QByteArray Codec;
    mutable QHash<char32_t, bool> HeldChars;
    TXmlEntityNames EntityNames;
    TXmlLayout Marks;
    QString NotWellFormed;
    // Deep content: the stand-ins are processing instructions named Marker,
    // their value the index of a run of Source.
    QByteArray Source;
    QVector<TXmlDeepRun> Runs;
    QByteArray Marker;
    // Latin-1, or an encoding the parser does not know (Codec).
    bool Narrow() const;
    bool Holds(char32_t c) const;
    QString EncodingName() const;
    QByteArray Encode(const QByteArray &utf8, bool *lost) const;
    bool LoadWithDeepRuns(const QByteArray &bytes, const QVector<TXmlDeepRun> &runs, pugi::xml_parse_result *result);
    QByteArray WithHeldSource(QByteArray printed) const;
};

TXmlNodeKind KindOf(pugi::xml_node node);
QString NameOf(pugi::xml_node node);
// An element's text, or the content of a comment, CDATA, PI or DOCTYPE, as
// a reader sees it.
QString ValueOf(pugi::xml_node node);
QString ValueOf(pugi::xml_attribute attribute);
bool SetName(pugi::xml_node node, const QString &name);
// Typed text into a value; "&name;" stays a reference to one of entities.
bool SetValue(pugi::xml_node node, const QString &value, const TXmlEntityNames &entities = {});
bool SetValue(pugi::xml_attribute attribute, const QString &value, const TXmlEntityNames &entities = {});
// An element with no child nodes (its text does not count) and no attributes.
bool IsSingleElement(pugi::xml_node node);
// Removes a node and everything below it without recursing into the
// subtree: a value may nest elements far deeper than a call stack reaches.
void RemoveTree(pugi::xml_node node);
// The node's depth below the document: 0 for a root-level node.
int DepthOf(pugi::xml_node node);
// Empty when the text may be written as the node's name or value; else a
// message that names what is wrong.
QString CheckName(pugi::xml_node node, const QString &name);
QString CheckAttributeName(pugi::xml_node owner, pugi::xml_attribute attribute, const QString &name);
QString CheckValue(pugi::xml_node node, const QString &value);
QString CheckAttributeValue(const QString &value);
// The place of a node's value.
TXmlPlace ValuePlace(pugi::xml_node node);
inline QByteArray Utf8(const QString &s)
{
    return s.toUtf8();
}
inline QString FromUtf8(const char *s)
{
    return QString::fromUtf8(s);
}
