#pragma once
// What a run asks of a DBF table again and again, kept in memory: the memo
// blocks its records point to (the sharing check before a memo is rewritten
// in place) and, per character column, which records hold a text (an update
// by name). Built by one scan, kept up to date by the table's own writes;
// the table drops it when another writer has changed the file.
#include "platform/dbf/DbfTable.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <functional>
#include <map>
#include <unordered_map>
#include <vector>

namespace dbf {

class RecordIndex {
public:
    using PointerOf = std::function<quint32(const char *rec, const FieldDef &f)>;
    RecordIndex(QList<FieldDef> memoFields, PointerOf pointerOf);

    quint32 records() const { return m_records; }
    // Takes record recno (appended when it is the next one, else rewritten).
    void put(quint32 recno, const char *rec);

    // Whether more than one memo pointer (of any record, deleted ones
    // included) lies in [first, first + count).
    bool blocksShared(quint32 first, qint64 count) const;
    quint32 highestBlock() const { return m_blocks.empty() ? 0 : m_blocks.rbegin()->first; }

    // Character column `column` (field f) is indexed from here on; the caller
    // puts every record again.
    bool hasColumn(int column) const { return m_columns.contains(column); }
    void addColumn(int column, const FieldDef &f);
    // The records that may hold exactly bytes in the column (trailing blanks
    // and NULs aside), in ascending order; the caller checks each one.
    std::vector<quint32> holding(int column, const QByteArray &bytes) const;

private:
    struct Column {
        FieldDef field;
        std::unordered_multimap<size_t, quint32> records; // hash of the text -> record
    };
    static size_t keyOf(const char *rec, const FieldDef &f);

    QList<FieldDef> m_memoFields;
    PointerOf m_pointerOf;
    quint32 m_records = 0;
    std::vector<quint32> m_pointers;     // per record, one per memo field
    std::map<quint32, quint32> m_blocks; // memo block -> pointers to it
    QHash<int, Column> m_columns;
};

}
