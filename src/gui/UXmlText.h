#pragma once
// Text and attribute values are held as the document wrote them: character
// and entity references, line ends and blanks stay as they were, so a value
// nobody edits is written back unchanged. These turn a held value into what
// an XML reader sees, and typed text into a held value.
#include "gui/UXmlLayout.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <pugixml.hpp>

// Every node kept, whitespace between elements too (it may be content, as
// in "<b>big</b> <i>world</i>"); values read as they stand.
constexpr unsigned XmlFragmentParseFlags =
    pugi::parse_cdata | pugi::parse_comments | pugi::parse_pi | pugi::parse_ws_pcdata;
// A document read as a fragment keeps the blanks between its declaration,
// DOCTYPE and root element (and any text around the root, which makes it no
// document: a conforming reader says so, see UXmlReaderCheck.h).
constexpr unsigned XmlParseFlags =
    XmlFragmentParseFlags | pugi::parse_declaration | pugi::parse_doctype | pugi::parse_fragment;

// The general entities a document declares or refers to.
using TXmlEntityNames = QSet<QByteArray>;
enum class TXmlValueKind { Text, Attribute };

// As a reader sees it: line ends as LF (in an attribute, tabs and line ends
// as blanks), the predefined entities and character references as their
// characters. A reference to any other entity shows as it stands ("&co;").
QString ReadHeld(const char *held, TXmlValueKind kind);
// Typed text as it is held: markup characters written as references, a CR
// always (a reader would turn a raw one into a line end), in an attribute a
// tab and a line end as well; "&name;" stays a reference to an entity the
// document knows.
QByteArray ToHeld(const QString &text, TXmlValueKind kind, const TXmlEntityNames &entities);
// Line ends as a reader sees them, for comments, CDATA and the like.
QString WithLfLineEnds(QString text);
// Right after parsing, while the values still lie in the parsed text: the
// attributes read between single quotes are added to *singles, the entities
// declared and referred to to *names.
void SettleHeldValues(pugi::xml_node top, TXmlEntityNames *names, TXmlQuotes *singles);
// As one run: every node as it is held, its tags laid out as read (see
// UXmlLayout.h; double quotes for new attributes, or when the value holds a
// single quote). skip, when given, is left out with everything below it.
QByteArray PrintCompact(pugi::xml_node top, const TXmlLayout &layout, pugi::xml_node skip = {});
// Readable output: elements holding only elements and the like are indented,
// one child a line, with CR LF line ends; an element that holds text is
// written as it stands, so no blank is added to or taken from its content.
QByteArray PrintIndented(pugi::xml_node top, const TXmlLayout &layout);
