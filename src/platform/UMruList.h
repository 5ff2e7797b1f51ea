#pragma once
// Most-recently-used list kept in the current user's registry store, shared by
// everything that opens the same key. Layout as the Windows MRU lists: values
// "a", "b", ... hold the entries, "MRUList" holds their letters, most recent
// first. Entries compare case-insensitively.
#include "platform/TObject.h"

#include <QString>
#include <QStringList>

class TMruList : public TObject {
public:
    explicit TMruList(const QString &subKey = QString(), int maxSize = 10);

    const QString &SubKey() const { return m_subKey; }
    void SetSubKey(const QString &subKey) { m_subKey = subKey; }
    int MaxSize() const { return m_maxSize; }
    void SetMaxSize(int maxSize);
    // Kept for callers that activate the list before use; the list always reads the store.
    bool Active() const { return m_active; }
    void SetActive(bool active) { m_active = active; }

    // Puts the entry at the top; an entry already listed moves there. When the
    // list is full the least recent entry is dropped. Changes raise
    // ERegistryException when the store cannot be written.
    void AddString(const QString &entry);
    // Removes the entry; false when it was not listed.
    bool DeleteString(const QString &entry);
    // The entries, most recent first.
    QStringList Items() const;
    int Count() const { return int(Items().size()); }
    void Clear();

private:
    QString m_subKey;
    int m_maxSize;
    bool m_active = false;
};
