#pragma once
// Small routines shared by the database classes: adapter keys and names.
#include <QString>

class TUniConnection;

// Adapter key of a database type name or provider name ("Sql Server" -> "MsSql").
QString GetProviderKey(const QString &name);
// Connection provider name of an adapter key ("MsSql" -> "SQL Server").
QString GetProviderDisplayName(const QString &key);
// "U<Key><Kind>.T<Key><Kind>" for a type or provider name.
QString GetAdapterClassName(const QString &name, const QString &kind);
// A port text as a number: the fallback when it is empty (blanks trimmed),
// else a whole number from 1 to 65535, or EConvertError naming the text
// (as "The <label> "<text>" is not ...", followed by where it was found).
// A port that is not a number must never fall back to a default port, which
// may be another server's.
int ParsePort(const QString &text, int fallback, const QString &label = QStringLiteral("port"),
              const QString &where = QString());

#include "platform/dac/DacFieldTypes.h"

// "user@server:port:database", each part only when set (port only above 0),
// one trailing ":" removed. The default key of a saved logon.
QString GetConnectionDescription(const TUniConnection *connection);
// Closes and reopens a connection whose provider is exactly "DBF", so the
// engine sees the files a script changed; other connections stay as they are.
void ReopenDBFConnection(TUniConnection *connection);
// Smallint, Integer, Word, Float, Currency, BCD, AutoInc, Largeint, Shortint.
bool IsNumericFieldType(TFieldType fieldType);
