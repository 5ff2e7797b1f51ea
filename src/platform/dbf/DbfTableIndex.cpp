#include "platform/dbf/DbfTable.h"

#include "platform/dbf/DbfFieldValue.h"
#include "platform/dbf/DbfLock.h"
#include "platform/dbf/DbfRecordIndex.h"

#include <algorithm>
#include <sys/stat.h>

namespace dbf {

using namespace detail;

// The open file's size and times, and which file the path names: the open
// one's inode never changes, so the inode is the path's (a file moved over
// the table, or the table dropped and created again, shows there).
DbfTable::FileStamp DbfTable::stamp() const
{
    struct stat st, named;
    if (fstat(m_file.handle(), &st) != 0)
        return FileStamp();
    FileStamp s{qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec, 0, 0};
    if (::stat(QFile::encodeName(m_path).constData(), &named) == 0) {
        s.device = quint64(named.st_dev);
        s.inode = quint64(named.st_ino);
    }
    return s;
}

// Built by one scan; another writer's change (which our lock holds off
// while we write) shows in the file's size and times, and the index is
// built again.
RecordIndex &DbfTable::recordIndex()
{
    if (m_index && (m_index->records() != m_recordCount || stamp() != m_indexStamp))
        m_index.reset();
    if (!m_index) {
        QList<FieldDef> memoFields;
        for (const FieldDef &f : m_fields) {
            if (isMemoType(f.type, m_version))
                memoFields.append(f);
        }
        m_indexStamp = stamp();
        m_index = std::make_unique<RecordIndex>(
            memoFields, [this](const char *rec, const FieldDef &f) { return memoBlock(rec, f); });
        indexRecords(*m_index);
    }
    return *m_index;
}

void DbfTable::indexRecords(RecordIndex &index)
{
    const int chunk = std::max(1, (256 * 1024) / m_recordLength);
    QByteArray buf;
    for (quint32 recno = 1; recno <= m_recordCount;) {
        const int n = readRecords(recno, chunk, buf);
        if (n <= 0)
            break;
        for (int i = 0; i < n; ++i)
            index.put(recno + quint32(i), buf.constData() + qsizetype(i) * m_recordLength);
        recno += quint32(n);
    }
}

std::vector<quint32> DbfTable::recordsHolding(int column, const QByteArray &bytes)
{
    RecordIndex &index = recordIndex();
    if (!index.hasColumn(column)) {
        index.addColumn(column, this->column(column));
        indexRecords(index);
    }
    return index.holding(column, bytes);
}

// Keeps the run's index up to date with a record we wrote.
void DbfTable::noteWritten(quint32 recno, const QByteArray &rec)
{
    if (!m_index)
        return;
    const quint32 indexed = m_index->records();
    const bool rewritten = recno <= indexed && indexed == m_recordCount;
    const bool appended = recno == indexed + 1 && recno == m_recordCount;
    if (rewritten || appended)
        m_index->put(recno, rec.constData());
    else
        m_index.reset();
}

}
