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
