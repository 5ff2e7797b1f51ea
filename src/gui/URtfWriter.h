#pragma once
// Writes a QTextDocument as RTF: what the reader of URtfReader.h reads back
// (paragraph alignment, fonts, sizes, bold, italic, underline, text colours,
// pictures as PNG). Every character outside ASCII is written as \uN, so the
// output does not depend on a code page. The same document always gives the
// same bytes.
#include <QByteArray>

class QTextDocument;

QByteArray WriteRtf(const QTextDocument &doc);
