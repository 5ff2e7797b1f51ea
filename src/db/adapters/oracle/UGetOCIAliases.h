#pragma once
// The net service aliases of the Oracle client's tnsnames.ora.
#include <QString>
#include <QStringList>

// Fills the list with the aliases of GetTnsNamesPath()'s file. Leaves the list
// as it is when no Oracle client is found (no home and no TNS_ADMIN file);
// errors of reading the file are swallowed, keeping what was read so far.
void GetOCIAliases(QStringList &aliases);

// The aliases defined by a tnsnames.ora text, in file order, each once.
// IFILE entries are followed (relative paths against baseFolder); the names
// inside an entry's parentheses are never listed.
QStringList ParseTnsNamesText(const QString &text, const QString &baseFolder = QString());

// The same for a file; a file that cannot be read gives what was read so far.
QStringList ParseTnsNamesFile(const QString &fileName);
