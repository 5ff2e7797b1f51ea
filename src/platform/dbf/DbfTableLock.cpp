#include "platform/dbf/DbfTable.h"

#include "platform/Exceptions.h"
#include "platform/dbf/DbfFileIo.h"
#include "platform/dbf/DbfLock.h"
#include "platform/dbf/DbfMemo.h"
#include "platform/dbf/DbfRecordIndex.h"

#include <QtEndian>
#include <algorithm>
#include <limits>

namespace dbf {

void DbfTable::beginWrite()
{
    if (m_writeDepth > 0) {
        ++m_writeDepth;
        return;
    }
    checkWritable();
    m_tableLock = std::make_unique<FileLock>(m_file, kLockWaitMs, busyMessage());
    m_writeDepth = 1;
    // Another writer may have changed the file since our last look.
    if (m_index && stamp() != m_indexStamp)
        m_index.reset();
    try {
        // Another run may have dropped the table (it deletes under this lock),
        // created it again or moved a file over it: what is written must land
        // in the file the path names, which this one no longer is.
        if (!pathNamesFile(m_path, m_file))
            fail(replacedMessage(m_path));
        checkRecordCount();
    } catch (...) {
        endWrite();
        throw;
    }
}

QString DbfTable::replacedMessage(const QString &file) const
{
    return QStringLiteral("The table %1 was dropped or replaced by another run after this run opened it (%2 is no "
                          "longer the file it opened); nothing was written to it")
        .arg(native(m_path), native(file));
}

QString DbfTable::busyMessage() const
{
    return QStringLiteral("The table %1 is in use by another run.").arg(native(m_path));
}

void DbfTable::endWrite()
{
    if (--m_writeDepth > 0)
        return;
    // Our own changes are in the index (or it is gone): it matches the file as it is now.
    if (m_index)
        m_indexStamp = stamp();
    m_memoLock.reset();
    m_tableLock.reset();
}

// The header's record count as it is now (another run may have appended
// since the last statement). Reads clamp a count the file cannot hold, but a
// write on a count that disagrees with the file would overwrite records or
// hide them: that is damage, refused before any byte changes.
void DbfTable::checkRecordCount()
{
    if (!m_file.seek(4))
        throw EInOutError(QStringLiteral("Cannot read the header of %1: %2").arg(native(m_path), m_file.errorString()));
    const QByteArray b = m_file.read(4);
    if (b.size() != 4)
        throw EInOutError(QStringLiteral("Cannot read the header of %1: %2").arg(native(m_path), m_file.errorString()));
    const quint32 stated = qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(b.constData()));
    const qint64 size = m_file.size();
    if (size < m_headerLength)
        fail(QStringLiteral("The table %1 is damaged: it is shorter than its header; nothing was written to it")
                 .arg(native(m_path)));
    const qint64 present = (size - m_headerLength) / m_recordLength;
    if (present > qint64(stated) && present <= std::numeric_limits<quint32>::max()
        && countWholeRecords(stated, quint32(present), size))
        return;
    if (present != qint64(stated))
        fail(QStringLiteral("The table %1 is damaged: its header counts %2 records, but the file holds %3; "
                            "nothing was written to it")
                 .arg(native(m_path))
                 .arg(stated)
                 .arg(present));
    m_recordCount = stated;
}

// A writer stopped between its record and the header's count (killed, the
// machine off) leaves whole records the header does not count: each begins
// with a deletion flag, and at most the end mark follows them. Under the lock
// they are counted, as that writer would have; anything else stays damage.
bool DbfTable::countWholeRecords(quint32 stated, quint32 present, qint64 size)
{
    const qint64 first = qint64(m_headerLength) + qint64(stated) * m_recordLength;
    const qint64 end = qint64(m_headerLength) + qint64(present) * m_recordLength;
    if (size - end > 1)
        return false;
    if (size - end == 1) {
        if (!m_file.seek(end) || m_file.read(1) != "\x1A")
            return false;
    }
    const int chunk = std::max(1, (256 * 1024) / m_recordLength);
    for (qint64 pos = first; pos < end; pos += qint64(chunk) * m_recordLength) {
        if (!m_file.seek(pos))
            return false;
        const QByteArray buf = m_file.read(std::min(end - pos, qint64(chunk) * m_recordLength));
        for (qsizetype r = 0; r < buf.size(); r += m_recordLength) {
            if (buf[r] != ' ' && buf[r] != '*')
                return false;
        }
    }
    m_recordCount = present;
    m_index.reset();
    writeHeaderCount();
    if (size == end) {
        if (const int error = writeAt(m_file, end, "\x1A"))
            failWrite(QStringLiteral("Cannot write %1").arg(native(m_path)), error);
    }
    return true;
}

// Readers wait while one of our writers changes the table (it holds the
// lock exclusive), so that they never see a record or a memo half rewritten.
// A file system without locks does not stop them from reading.
std::unique_ptr<FileLock> DbfTable::readLock()
{
    if (m_writeDepth > 0)
        return nullptr;
    try {
        return std::make_unique<FileLock>(m_file, kLockWaitMs, busyMessage(), FileLock::Mode::Shared);
    } catch (const EInOutError &) {
        return nullptr;
    }
}

}
