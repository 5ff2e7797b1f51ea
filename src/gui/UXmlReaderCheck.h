#pragma once
// Whether text is XML is for a conforming reader to say (Qt's stream
// reader), not for the lenient parser the editor holds documents in: that
// one takes a bare "&", "]]>" in text, undeclared entities, text after the
// root element and more, and would write them back as they came.
#include <QString>

struct TXmlReaderFault {
    QString What; // the reader's own words; empty when the text is well-formed
    qint64 Line = 0;
    qint64 Column = 0;
    bool Ok() const { return What.isEmpty(); }
    // "<what> (line L, column C)"
    QString Described() const;
};

// The text read as one XML document. Names need not be namespace-declared:
// a fragment may use a prefix its ancestors declare.
TXmlReaderFault ReadAsXmlDocument(const QString &text);

// An element's source read in its document's context: prolog holds what
// comes before the root (declaration, DOCTYPE and the entities it declares).
// The fault's line and column are counted in the fragment.
TXmlReaderFault ReadAsXmlFragment(const QString &prolog, const QString &fragment);
