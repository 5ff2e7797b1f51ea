#pragma once
// Finding the Oracle client on this machine: its home and TNS_ADMIN folders,
// the tnsnames.ora file, SQL*Loader, and dequoting of names typed by users.
// Nothing here raises when no Oracle client is installed: the answers are
// empty texts.
#include <QString>
#include <QStringList>

// A read-only view of the local machine's Oracle keys (below SOFTWARE\ORACLE).
// On Windows it is the registry; tests give their own.
class TOracleRegistryView {
public:
    virtual ~TOracleRegistryView() = default;
    // The value of "SOFTWARE\ORACLE\<key>"; empty when key or value is missing.
    virtual QString Value(const QString &key, const QString &name) const = 0;
    // The subkey names of "SOFTWARE\ORACLE" in enumeration order.
    virtual QStringList SubKeys() const = 0;
};

// HOME0 first, then the last KEY_* subkey, then the first subkey holding the value.
QString ReadOracleHomeValueFrom(const TOracleRegistryView &view, const QString &valueName);

// The environment variable of that name (ORACLE_HOME, TNS_ADMIN) when set;
// on Windows the Oracle keys of the local machine after it.
QString ReadOracleHomeValue(const QString &valueName);
QString GetOracleHome();
QString GetTnsAdmin();

// folder + separator + name, without a doubled separator or a leading one.
QString JoinPath(const QString &folder, const QString &name);

// TNS_ADMIN's tnsnames.ora, else the home's network/admin or net80/admin one;
// empty when none exists.
QString GetTnsNamesPath();

bool IsSqlLoaderInstalled();

// Trimmed, and dequoted ("a""b" -> a"b) when it starts with a double quote.
QString TrimQuotedName(const QString &text);
