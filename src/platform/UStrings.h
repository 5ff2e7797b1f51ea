#pragma once
// name=value lines in a QStringList, with the lookup rules of the string
// lists the settings code was written against: the name is the text before
// the first "=", names compare case-insensitively, the first match wins.
#include <QString>
#include <QStringList>

// The name part of a line ("" for a line without "=").
QString StringsName(const QString &line);
// The value part of a line ("" for a line without "=").
QString StringsValueOf(const QString &line);
// Index of the first line with that name, or -1.
int StringsIndexOfName(const QStringList &lines, const QString &name);
// The value of the first line with that name; "" when there is none.
QString StringsValue(const QStringList &lines, const QString &name);
// Sets the value of the first line with that name, or appends "name=value".
// An empty value removes the line.
void SetStringsValue(QStringList &lines, const QString &name, const QString &value);
// The name parts of all lines, in order.
QStringList StringsNames(const QStringList &lines);
// The lines of a text as a string list takes them: CR LF, lone CR and lone LF
// each end a line; a break at the very end adds no empty line.
QStringList SplitTextLines(QStringView text);
