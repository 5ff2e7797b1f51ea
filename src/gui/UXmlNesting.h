#pragma once
// Finds where an XML document nests deeper than its document model keeps
// nodes for. A node costs several times the bytes of a short element, so a
// value nested a hundred thousand levels would take ten times its size as
// nodes; below the depth the tree can draw, the elements are kept as their
// own source bytes instead.
#include <QByteArray>
#include <QByteArrayView>
#include <QVector>

// A run of sibling content, [Begin, End) in the source: elements at the
// cut depth with the whitespace, comments, PIs and CDATA between them.
struct TXmlDeepRun {
    qsizetype Begin = 0;
    qsizetype End = 0;
};

// The runs of content at element depth `depth` (0 being the root element)
// and below, in a document given as UTF-8. Empty when nothing nests that
// deep, and also when the scan cannot vouch for the bytes (a DOCTYPE with an
// internal subset, a NUL, anything malformed): the caller then reads the
// document whole, which names any fault itself.
QVector<TXmlDeepRun> FindDeepRuns(QByteArrayView xml, int depth);
