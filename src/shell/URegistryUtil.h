#pragma once
// Current-user registry strings. A key that cannot be opened reads as "" and
// is not written; a value that cannot be written to the store raises.
#include <QString>

// Opens the key (creating it when missing); a missing value is written empty
// and read as "".
QString ReadRegString(const QString &key, const QString &name);
// Raises ERegistryException "Unable to write to <store file>: ..." when the
// store cannot be written.
void WriteRegString(const QString &key, const QString &name, const QString &value);
// The same as ReadRegString; the system facts read through it.
QString ReadUserRegString(const QString &key, const QString &name);
