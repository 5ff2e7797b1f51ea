#pragma once
// The current user's registry. On Windows it is the registry itself; elsewhere
// an INI file under the user's configuration folder (Kelvaron/registry.ini),
// readable by its owner only because saved logons keep passwords there.
// Key paths are written with backslashes ("Software\Kelvaron\Quorvane") and,
// like value names, compare case-insensitively while keeping the spelling they
// were created with.
#include "platform/Exceptions.h"
#include "platform/TObject.h"

#include <QString>
#include <QStringList>
#include <memory>

class QSettings;

class ERegistryException : public Exception {
public:
    using Exception::Exception;
    QString className() const override { return QStringLiteral("ERegistryException"); }
};

class TRegistry : public TObject {
public:
    TRegistry();
    ~TRegistry() override;

    // Opens a key relative to the current key (absolute when it starts with
    // "\"; the root is the current user's hive). Without canCreate a missing
    // key is not opened and false is returned.
    // With exactLastName the key's own name (its last part) matches only the
    // same spelling: keys named after things that differ by case alone on
    // this system (file paths, database and user names) stay apart.
    bool OpenKey(const QString &key, bool canCreate, bool exactLastName = false);
    bool OpenKeyReadOnly(const QString &key) { return OpenKey(key, false); }
    // Also writes pending changes to the file.
    void CloseKey();
    // The open key's path as created ("Software\Kelvaron\Quorvane"); empty at the root.
    QString CurrentPath() const;

    bool KeyExists(const QString &key) const;
    bool DeleteKey(const QString &key);
    bool HasSubKeys() const;
    // Names of the subkeys / values of the open key, in stored order.
    void GetKeyNames(QStringList &names) const;
    void GetValueNames(QStringList &names) const;

    bool ValueExists(const QString &name) const;
    bool DeleteValue(const QString &name);

    // Missing values read as an empty text.
    QString ReadString(const QString &name) const;
    // Missing or non-numeric values raise ERegistryException "Invalid data type for '<name>'".
    int ReadInteger(const QString &name) const;
    bool ReadBool(const QString &name) const;

    // Writes are kept in memory (every TRegistry of the process sees them at
    // once) and reach the store's file on CloseKey or Flush, which raise when
    // the file cannot be written. Destruction writes what is still pending but
    // can only log a failure: a writer flushes before it lets go.
    void WriteString(const QString &name, const QString &value);
    void WriteInteger(const QString &name, int value);
    void WriteBool(const QString &name, bool value);

    // Writes pending changes to the store's file; raises ERegistryException
    // "Unable to write to <file>: <reason>" on failure.
    void Flush();
    // Where the store lives (for tests and diagnostics).
    static QString StoreFileName();

private:
    // Resolves a key path to its stored group; empty optional-like result via ok.
    QString resolve(const QString &key, bool create, bool *ok, bool exactLastName = false) const;
    QString valueKey(const QString &name) const; // stored key of a value name, or empty

    std::unique_ptr<QSettings> m_settings;
    QString m_group; // stored group of the open key ("" = root)
    QString m_path;  // display path of the open key
    bool m_dirty = false;
};
