#pragma once
// Save and load of a field's text through a line list, for the text view and
// the string hex view: every line ends with CR LF (the last one included),
// written in the locale's 8-bit encoding without a signature; on load a
// signature picks UTF-8 or UTF-16, otherwise the 8-bit encoding. Bytes that
// are not text in their encoding are refused both ways, never replaced.
#include <QString>

class QWidget;
class TFieldDataLink;

// Asks for the file; false when cancelled.
bool SaveFieldTextToFile(QWidget *view, TFieldDataLink *link, const QString &filter);
bool SaveTextToChosenFile(QWidget *view, const QString &text, const QString &filter);
bool LoadFieldTextFromFile(QWidget *view, TFieldDataLink *link, const QString &filter);
