#pragma once
// How the exporter turns a row's values into a file path. Pure text rules,
// kept apart from the record loop so they can be checked on their own.
//
// Every name taken from a column value stays inside the target folder: path
// separators, "." / ".." and absolute paths are neutralised (see README).
#include <QString>

namespace lobexport {

// Removes CR, LF and double quotes; "?", ":", "\" and "/" become "_".
QString CleanFileName(const QString &name);

// Drops one leading "." (a fixed "txt" and ".txt" are the same extension).
QString StripLeadingDot(const QString &ext);

// Removes "\" and turns "/" into "." (image/png -> image.png); then cleans
// the rest as a name (line breaks and quotes go, "?" and ":" become "_").
QString CleanExtension(const QString &ext);

// The file name of one row: cleaned name + "." + cleaned extension, or the
// cleaned name alone when the extension is empty. A result made of dots only
// ("." or "..", which would name the folder itself or its parent) has each
// dot replaced by "_"; an empty one is "_".
QString ExportFileName(const QString &name, const QString &ext);

// "1-100", "101-200", ... for the serial number n (1-based) and c files per
// sub-folder. Raises Exception when c is 0 or less.
QString NumberedSubFolderName(qint64 serialNo, qint64 subCount);

// A sub-folder value as a relative path below the target folder: "/" becomes
// "_", "\" nests folders, empty pieces are dropped (so a leading separator or
// a drive root adds nothing), ":" becomes "_", and a piece made of dots only
// has each dot replaced by "_". Returns the pieces joined by "/"; empty when
// nothing is left.
QString CleanSubFolderPath(const QString &value);

}
