#pragma once
// What a parser forgets of how a document was written inside its tags: the
// blanks between attributes, around "=" and before ">", "<u></u>" for an
// empty element, blanks in end tags and after a processing instruction's
// name, the quotes of attribute values. Held per node, and only where they
// differ from what the writer would put, so an edit writes every tag it did
// not change as it was read.
#include <QByteArray>
#include <QHash>
#include <QSet>

#include <pugixml.hpp>

// Attributes read between single quotes (their nodes), written so again.
using TXmlQuotes = QSet<const void *>;

struct TXmlTagLayout {
    QByteArray Tail;      // blanks before ">", "/>" or the declaration's "?>"
    QByteArray EndTail;   // blanks before the end tag's ">"
    QByteArray Gap;       // after a PI's name or "<!DOCTYPE"; empty: the writer's own
    bool GapRead = false; // Gap holds what was read, even an empty one
    bool EndTag = false;  // an empty element read as "<u></u>"
};

struct TXmlAttributeLayout {
    QByteArray Lead = " ";   // blanks before the name
    QByteArray Equals = "="; // with the blanks around it
};

struct TXmlLayout {
    TXmlQuotes Singles;
    QHash<const void *, TXmlTagLayout> Tags;
    QHash<const void *, TXmlAttributeLayout> Attributes;

    void Clear();
    // A node or attribute just made: nothing read is its layout (pugixml
    // may hand it the place of one removed).
    void Forget(pugi::xml_node node) { Tags.remove(node.internal_object()); }
    void Forget(pugi::xml_attribute a);
    // Right after top was parsed from text (UTF-8): the layout of top and
    // everything below it. Text the nodes do not match is left unread.
    void Capture(pugi::xml_node top, const QByteArray &text);
    const TXmlTagLayout *Tag(pugi::xml_node node) const;
    const TXmlAttributeLayout *Attribute(pugi::xml_attribute a) const;
};
