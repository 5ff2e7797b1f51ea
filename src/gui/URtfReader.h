#pragma once
// Reads RTF into a QTextDocument: paragraphs with their alignment, fonts,
// sizes, bold, italic, underline, text colours, \uN and \'hh characters,
// PNG and JPEG pictures. The bytes may come from anywhere: every number and
// length in them is bounded, groups nest to any depth without recursion and
// without memory for braces that change nothing, and damaged input gives the
// text that could be read, never a crash.
#include <QByteArray>
#include <QString>
#include <QStringList>

class QTextDocument;

// What a document read is let grow to, so that building and laying it out
// stays short (reading stops one character or run past it); -1 for no limit.
struct TRtfLimits {
    qsizetype MaxChars = -1; // characters
    qsizetype MaxRuns = -1;  // runs of one format, paragraphs and pictures
    qsizetype MaxParagraphChars = -1;
    qsizetype MaxParagraphRuns = -1;
};

// Clears doc and fills it. False, with the reason in error, only when the
// bytes are not RTF at all. *unshown, when given, names the content of the
// value the document does not hold ("headers and footers", "footnotes"...):
// writing the document back would drop it. Past a limit reading stops: the
// document holds the start of the value, and *cut says so.
bool ReadRtf(const QByteArray &rtf, QTextDocument *doc, QString *error = nullptr, QStringList *unshown = nullptr,
             const TRtfLimits &limits = {}, bool *cut = nullptr);
