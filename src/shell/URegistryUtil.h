#pragma once
// Current-user registry strings. These never raise: a key that cannot be
// opened reads as "" and is not written.
#include <QString>

// Opens the key (creating it when missing); a missing value is written empty
// and read as "".
QString ReadRegString(const QString &key, const QString &name);
void WriteRegString(const QString &key, const QString &name, const QString &value);
// The same as ReadRegString; the system facts read through it.
QString ReadUserRegString(const QString &key, const QString &name);
