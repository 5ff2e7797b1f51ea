/*
 * Keeps, for one table, a reference count per memo block and a hash-to-record map per indexed
 * character column. put() updates both from a record's bytes, blocksShared() reads the counts, and
 * holding() reads a column's map.
 */
#include "platform/dbf/DbfRecordIndex.h"

#include <QHashFunctions>
#include <algorithm>

namespace dbf {

RecordIndex::RecordIndex(QList<FieldDef> memoFields, PointerOf pointerOf)
    : m_memoFields(std::move(memoFields)), m_pointerOf(std::move(pointerOf))
{
}

// Trailing blanks and NULs are dropped before hashing, so "AB  " and "AB" give the same key that
// holding() computes from the bare bytes.
size_t RecordIndex::keyOf(const char *rec, const FieldDef &f)
{
    const char *p = rec + f.offset;
    qsizetype n = f.length;
    while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\0'))
        --n;
    return qHash(QByteArrayView(p, n));
}

// recno is 1-based.
void RecordIndex::put(quint32 recno, const char *rec)
{
    const size_t k = size_t(m_memoFields.size());
    // A record past the known count grows the table of pointers with zeros, so its old pointers
    // count as none.
    if (recno > m_records) {
        m_records = recno;
        m_pointers.resize(size_t(recno) * k, 0);
    }
    for (size_t i = 0; i < k; ++i) {
        quint32 &old = m_pointers[(recno - 1) * k + i];
        const quint32 now = m_pointerOf(rec, m_memoFields[qsizetype(i)]);
        if (now == old)
            continue;
        // A block stays in m_blocks only while some pointer holds it.
        if (old != 0) {
            auto it = m_blocks.find(old);
            if (it != m_blocks.end() && --it->second == 0)
                m_blocks.erase(it);
        }
        if (now != 0)
            ++m_blocks[now];
        old = now;
    }
    for (Column &c : m_columns) {
        // A record that changed its text keeps its old entry: a lookup checks
        // each record it gets, so only a missing entry would be wrong.
        const size_t key = keyOf(rec, c.field);
        const auto [from, to] = c.records.equal_range(key);
        if (std::none_of(from, to, [recno](const auto &e) { return e.second == recno; }))
            c.records.emplace(key, recno);
    }
}

bool RecordIndex::blocksShared(quint32 first, qint64 count) const
{
    quint64 pointers = 0;
    // The counts are summed over blocks first to first + count - 1. For first=10 and count=3, one
    // pointer each at blocks 10 and 12 gives true.
    for (auto it = m_blocks.lower_bound(first); it != m_blocks.end() && qint64(it->first) - first < count; ++it) {
        pointers += it->second;
        if (pointers > 1)
            return true;
    }
    return false;
}

void RecordIndex::addColumn(int column, const FieldDef &f)
{
    m_columns.insert(column, Column{f, {}});
}

std::vector<quint32> RecordIndex::holding(int column, const QByteArray &bytes) const
{
    std::vector<quint32> out;
    const auto c = m_columns.constFind(column);
    if (c == m_columns.cend())
        return out;
    const auto [from, to] = c->records.equal_range(qHash(QByteArrayView(bytes)));
    for (auto it = from; it != to; ++it)
        out.push_back(it->second);
    // Sorted because the multimap yields equal keys in no set order.
    std::sort(out.begin(), out.end());
    return out;
}

}
