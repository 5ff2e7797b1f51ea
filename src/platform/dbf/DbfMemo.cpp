#include "platform/dbf/DbfMemo.h"

#include "platform/Exceptions.h"
#include "platform/dbf/DbfFileIo.h"
#include "platform/dbf/DbfLock.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>

namespace dbf {

namespace {
const char kDBase4Mark[4] = {'\xFF', '\xFF', '\x08', '\x00'};
const int kHeaderSize = 512;
const quint32 kFoxProBlockSize = 64;
// How far a header's next free block may run ahead of the file's end (a
// writer stopped between the two); more is damage, not a place to write.
const qint64 kNextFreeSlack = 64 * 1024;
bool hasDBase4Mark(const QByteArray &head)
{
    return head.size() >= 8 && memcmp(head.constData(), kDBase4Mark, 4) == 0;
}
}

MemoFile::MemoFile(const QString &path, MemoKind kind, bool readOnly) : m_path(path), m_file(path), m_kind(kind)
{
    // Unbuffered, as the table file: refused bytes must not reach the file later.
    if (!m_file.open((readOnly ? QIODevice::ReadOnly : QIODevice::ReadWrite) | QIODevice::Unbuffered))
        fail(QStringLiteral("Cannot open the memo file %1: %2")
                 .arg(QDir::toNativeSeparators(path), m_file.errorString()));
    const QByteArray header = m_file.read(kHeaderSize);
    if (header.size() < 8)
        fail(QStringLiteral("The memo file %1 is too short to be a memo file").arg(QDir::toNativeSeparators(path)));
    const auto *h = reinterpret_cast<const uchar *>(header.constData());
    switch (kind) {
    case MemoKind::DBase3: m_blockSize = 512; break;
    case MemoKind::DBase4:
        m_blockSize = header.size() >= 22 ? qFromLittleEndian<quint16>(h + 20) : 0;
        if (m_blockSize == 0)
            m_blockSize = 512;
        break;
    case MemoKind::FoxPro:
        m_blockSize = qFromBigEndian<quint16>(h + 6);
        if (m_blockSize == 0)
            m_blockSize = kFoxProBlockSize;
        break;
    }
}

void MemoFile::create(const QString &path, MemoKind kind, const QString &tableBaseName)
{
    QFile f(path);
    if (!f.open(QIODevice::NewOnly | QIODevice::WriteOnly))
        throw EInOutError(
            QStringLiteral("Cannot create the memo file %1: %2").arg(QDir::toNativeSeparators(path), f.errorString()));
    QByteArray header(kHeaderSize, '\0');
    auto *h = reinterpret_cast<uchar *>(header.data());
    switch (kind) {
    case MemoKind::DBase3: qToLittleEndian<quint32>(1, h); break;
    case MemoKind::DBase4: {
        qToLittleEndian<quint32>(1, h);
        const QByteArray name = tableBaseName.toLatin1().toUpper().left(8);
        memcpy(h + 8, name.constData(), size_t(name.size()));
        qToLittleEndian<quint16>(512, h + 20);
        break;
    }
    case MemoKind::FoxPro:
        qToBigEndian<quint32>(kHeaderSize / kFoxProBlockSize, h);
        qToBigEndian<quint16>(quint16(kFoxProBlockSize), h + 6);
        break;
    }
    if (f.write(header) != header.size() || !f.flush())
        throw EInOutError(
            QStringLiteral("Cannot write the memo file %1: %2").arg(QDir::toNativeSeparators(path), f.errorString()));
}

void MemoFile::fail(const QString &message) const
{
    throw EInOutError(message);
}

void MemoFile::damaged(const QString &what) const
{
    fail(QStringLiteral("The memo file %1 is damaged: %2").arg(QDir::toNativeSeparators(m_path), what));
}

std::unique_ptr<FileLock> MemoFile::lock(int waitMs, const QString &busyMessage)
{
    return std::make_unique<FileLock>(m_file, waitMs, busyMessage);
}

bool MemoFile::stillAtItsPath() const
{
    return pathNamesFile(m_path, m_file);
}

void MemoFile::seekOrFail(qint64 pos)
{
    if (!m_file.seek(pos))
        fail(QStringLiteral("Cannot seek in the memo file %1: %2")
                 .arg(QDir::toNativeSeparators(m_path), m_file.errorString()));
}

void MemoFile::writeOrFail(qint64 pos, const QByteArray &bytes)
{
    if (const int error = writeAt(m_file, pos, bytes))
        failWrite(QStringLiteral("Cannot write the memo file %1").arg(QDir::toNativeSeparators(m_path)), error);
}

void MemoFile::writeOrFail(qint64 pos, const QByteArray &head, const QByteArray &data, const QByteArray &tail)
{
    // A small value goes out in one write; a large one is not copied.
    if (data.size() <= 64 * 1024) {
        writeOrFail(pos, head + data + tail);
        return;
    }
    writeOrFail(pos, head);
    writeOrFail(pos + head.size(), data);
    writeOrFail(pos + head.size() + data.size(), tail);
}

QByteArray MemoFile::read(quint32 block, bool *binary)
{
    if (binary)
        *binary = false;
    if (block == 0)
        return QByteArray();
    const qint64 pos = qint64(block) * m_blockSize;
    if (pos < kHeaderSize)
        damaged(QStringLiteral("memo block %1 lies inside its header").arg(block));
    const qint64 fileSize = m_file.size();
    if (pos >= fileSize)
        fail(QStringLiteral("Memo block %1 lies beyond the end of the memo file %2")
                 .arg(block)
                 .arg(QDir::toNativeSeparators(m_path)));
    seekOrFail(pos);
    QByteArray head = m_file.read(8);
    const auto *h = reinterpret_cast<const uchar *>(head.constData());
    if (m_kind == MemoKind::FoxPro) {
        if (head.size() < 8)
            fail(QStringLiteral("Memo block %1 of %2 is cut short").arg(block).arg(QDir::toNativeSeparators(m_path)));
        if (binary)
            *binary = qFromBigEndian<quint32>(h) != 1;
        return readContent(block, qFromBigEndian<quint32>(h + 4), fileSize);
    }
    // A dBase IV block starts with its mark and length (the 8 header bytes
    // included); without the mark the memo is dBase III text.
    if (hasDBase4Mark(head)) {
        const quint32 total = qFromLittleEndian<quint32>(h + 4);
        return readContent(block, total >= 8 ? total - 8 : 0, fileSize);
    }
    return readUntilEndMark(block, head, fileSize);
}

// dBase III: text up to the first end-of-file byte. Its end is looked for
// first, in ever larger pieces that are not kept, never past the file's end
// nor beyond the largest value, nor (in a dBase IV file) into the next
// block that starts a memo of its own: a memo without its end mark before
// those is damaged, refused before its bytes are held. Then it is read.
QByteArray MemoFile::readUntilEndMark(quint32 block, const QByteArray &head, qint64 fileSize)
{
    const qsizetype inHead = head.indexOf('\x1A');
    if (inHead >= 0)
        return head.left(inHead);
    const qint64 length = endMarkLength(block, head.size(), fileSize);
    const qint64 pos = qint64(block) * m_blockSize;
    seekOrFail(pos);
    const QByteArray data = m_file.read(length);
    if (data.size() != length)
        fail(QStringLiteral("Cannot read memo block %1 of %2: %3")
                 .arg(block)
                 .arg(QDir::toNativeSeparators(m_path), m_file.errorString()));
    return data;
}

// The bytes of the unmarked memo at block before its end mark (see
// readUntilEndMark); the first `from` bytes hold none.
qint64 MemoFile::endMarkLength(quint32 block, qint64 from, qint64 fileSize)
{
    const qint64 pos = qint64(block) * m_blockSize;
    const qint64 available = fileSize - pos;
    const qint64 wanted = std::min(available, m_valueLimit + 1);
    const qint64 largestPiece = std::max<qint64>(m_blockSize, (1024 * 1024 / m_blockSize) * m_blockSize);
    qint64 taken = from;
    seekOrFail(pos + taken);
    // The first piece ends at the next block, so that every later one starts at one.
    for (qint64 piece = m_blockSize - taken % m_blockSize;; piece = std::min(largestPiece, piece * 2)) {
        if (taken >= available)
            damaged(QStringLiteral("the memo at block %1 has no end mark before the end of the file").arg(block));
        if (taken >= wanted)
            damaged(QStringLiteral("the memo at block %1 has no end mark within %2 bytes, the largest value "
                                   "this connection can hold")
                        .arg(block)
                        .arg(m_valueLimit));
        const QByteArray chunk = m_file.read(std::min(piece, wanted - taken));
        if (chunk.isEmpty())
            fail(QStringLiteral("Cannot read memo block %1 of %2: %3")
                     .arg(block)
                     .arg(QDir::toNativeSeparators(m_path), m_file.errorString()));
        const qsizetype end = chunk.indexOf('\x1A');
        const qsizetype scanned = end >= 0 ? end : chunk.size();
        if (m_kind == MemoKind::DBase4 && taken % m_blockSize == 0) {
            // A memo of its own starts at a block: this one cannot run into it.
            for (qsizetype at = 0; at < scanned; at += m_blockSize) {
                if (hasDBase4Mark(chunk.mid(at, 8)))
                    damaged(QStringLiteral("the memo at block %1 runs into the memo at block %2 without an end mark")
                                .arg(block)
                                .arg((pos + taken + at) / m_blockSize));
            }
        }
        if (end >= 0)
            return taken + end;
        taken += chunk.size();
    }
}

// The length bytes that follow the 8-byte head of the memo at block.
QByteArray MemoFile::readContent(quint32 block, quint32 length, qint64 fileSize)
{
    const qint64 pos = qint64(block) * m_blockSize;
    if (qint64(length) > fileSize - pos - 8)
        fail(QStringLiteral("Memo block %1 of %2 claims %3 bytes beyond the end of the file")
                 .arg(block)
                 .arg(QDir::toNativeSeparators(m_path))
                 .arg(length));
    if (qint64(length) > m_valueLimit)
        fail(QStringLiteral("The memo at block %1 of %2 holds %3 bytes, larger than the largest value this "
                            "connection can hold (%4 bytes)")
                 .arg(block)
                 .arg(QDir::toNativeSeparators(m_path))
                 .arg(length)
                 .arg(m_valueLimit));
    const QByteArray data = m_file.read(length);
    if (data.size() != qsizetype(length))
        fail(QStringLiteral("Cannot read memo block %1 of %2: %3")
                 .arg(block)
                 .arg(QDir::toNativeSeparators(m_path), m_file.errorString()));
    return data;
}

// The bytes the memo at block occupies, or -1 when its blocks must not be
// reused: no memo, or a damaged one (inside the header, running past the
// end, without its end mark), whose new value goes to fresh blocks.
qint64 MemoFile::storedSize(quint32 block)
{
    const qint64 pos = qint64(block) * m_blockSize;
    const qint64 fileSize = m_file.size();
    if (block == 0 || pos < kHeaderSize || pos >= fileSize)
        return -1;
    seekOrFail(pos);
    const QByteArray head = m_file.read(8);
    // A dBase III memo at the file's end can be shorter than a block head.
    if (head.size() < 8 && m_kind == MemoKind::FoxPro)
        return -1;
    const auto *h = reinterpret_cast<const uchar *>(head.constData());
    if (m_kind == MemoKind::FoxPro) {
        const qint64 size = 8 + qint64(qFromBigEndian<quint32>(h + 4));
        return pos + size <= fileSize ? size : -1;
    }
    // Count only the end marks that are really there: other programs write
    // one 1A after a dBase III memo and none after a dBase IV one, and their
    // next memo may start right behind.
    qint64 size;
    char mark;
    if (hasDBase4Mark(head)) {
        size = std::max<qint64>(qFromLittleEndian<quint32>(h + 4), 8);
        if (pos + size > fileSize)
            return -1;
        mark = '\x1F';
    } else {
        try {
            size = endMarkLength(block, 0, fileSize);
        } catch (const Exception &) {
            return -1; // no end mark: the value goes elsewhere, the damage stays as it was
        }
        mark = '\x1A';
    }
    seekOrFail(pos + size);
    const QByteArray trailer = m_file.read(2);
    for (char c : trailer) {
        if (c != mark)
            break;
        ++size;
    }
    return size;
}

qint64 MemoFile::nextFreeBlock()
{
    seekOrFail(0);
    const QByteArray head = m_file.read(4);
    if (head.size() < 4)
        fail(QStringLiteral("The memo file %1 has no header").arg(QDir::toNativeSeparators(m_path)));
    const auto *h = reinterpret_cast<const uchar *>(head.constData());
    const qint64 stated = m_kind == MemoKind::FoxPro ? qFromBigEndian<quint32>(h) : qFromLittleEndian<quint32>(h);
    const qint64 byEnd = blocksFor(m_file.size());
    if (stated < blocksFor(kHeaderSize))
        damaged(QStringLiteral("its next free block %1 lies inside its header.").arg(stated));
    if ((stated - byEnd) * m_blockSize > std::max<qint64>(kNextFreeSlack, m_blockSize))
        damaged(QStringLiteral("its next free block %1 lies past its end.").arg(stated));
    // A header that lags behind the data must not point into data already stored.
    return std::max(stated, byEnd);
}

void MemoFile::setNextFreeBlock(quint32 block)
{
    uchar b[4];
    if (m_kind == MemoKind::FoxPro)
        qToBigEndian<quint32>(block, b);
    else
        qToLittleEndian<quint32>(block, b);
    writeOrFail(0, QByteArray(reinterpret_cast<const char *>(b), 4));
}

QString MemoFile::refusal(const QByteArray &data) const
{
    if (m_kind == MemoKind::DBase3 && data.contains('\x1A'))
        return QStringLiteral(
            "a dBase III memo holds text only, and this value contains the byte 1A (hex) that ends a dBase III memo; "
            "store it in a dBase IV or FoxPro table instead");
    if (qint64(data.size()) > 0xFFFFFFF0LL)
        return QStringLiteral("a memo value of %1 bytes is too large for a memo file").arg(data.size());
    return QString();
}

// New blocks go behind the end of the file. A record that points past the
// end, or a last memo the file cuts short (a truncated file, an older copy of
// it), would read the new value as its own: that is damage. A cut memo that
// only the record being rewritten points to is left behind.
void MemoFile::checkLastMemo(quint32 last, bool replaced, const SharedBlocks &shared)
{
    const qint64 fileSize = m_file.size();
    const qint64 pos = qint64(last) * m_blockSize;
    if (pos < kHeaderSize || (last == m_checkedLast && fileSize == m_checkedSize))
        return;
    if (pos >= fileSize)
        damaged(QStringLiteral("a record's memo starts at its block %1, past its end.").arg(last));
    const bool leftBehind = replaced && !(shared && shared(last, 1));
    if (!leftBehind && storedSize(last) < 0)
        damaged(QStringLiteral("its last memo, at block %1, runs past its end.").arg(last));
    m_checkedLast = last;
    m_checkedSize = fileSize;
}

void MemoFile::checkWritable(const LastBlock &lastBlock, const QList<quint32> &replaced, const SharedBlocks &shared)
{
    nextFreeBlock();
    const quint32 last = lastBlock();
    checkLastMemo(last, replaced.contains(last), shared);
}

quint32 MemoFile::write(const QByteArray &data, bool binary, quint32 oldBlock, const SharedBlocks &shared,
                        const LastBlock &lastBlock)
{
    const QString problem = refusal(data);
    if (!problem.isEmpty())
        fail(problem);
    // Stored as head + value + tail; the value is written from where it is,
    // not copied (memos can be large).
    QByteArray head;
    QByteArray tail;
    switch (m_kind) {
    case MemoKind::DBase3: tail = QByteArray("\x1A\x1A", 2); break;
    case MemoKind::DBase4:
        head = QByteArray(kDBase4Mark, 4) + QByteArray(4, '\0');
        qToLittleEndian<quint32>(quint32(data.size() + 8), head.data() + 4);
        // Readers that ignore the length stop at this mark.
        tail = QByteArray("\x1F\x1F", 2);
        break;
    case MemoKind::FoxPro:
        head = QByteArray(8, '\0');
        qToBigEndian<quint32>(binary ? 0u : 1u, head.data());
        qToBigEndian<quint32>(quint32(data.size()), head.data() + 4);
        break;
    }
    const qint64 size = head.size() + data.size() + tail.size();
    // A damaged header refuses every write, before any byte changes.
    const qint64 nextFree = nextFreeBlock();
    const qint64 oldSize = oldBlock ? storedSize(oldBlock) : -1;
    quint32 block;
    if (oldSize > 0 && blocksFor(size) <= blocksFor(oldSize) && !(shared && shared(oldBlock, blocksFor(oldSize)))) {
        block = oldBlock;
        writeOrFail(qint64(block) * m_blockSize, head, data, tail);
    } else {
        const qint64 next = nextFree + blocksFor(size);
        if (next * m_blockSize > 0xFFFFFFFFLL)
            fail(QStringLiteral("the memo file %1 is full").arg(QDir::toNativeSeparators(m_path)));
        if (lastBlock) {
            const quint32 last = lastBlock();
            checkLastMemo(last, last == oldBlock, shared);
        }
        block = quint32(nextFree);
        // Keep whole blocks so the next free block is where the header says.
        tail.append(QByteArray(qsizetype((next - nextFree) * m_blockSize - size), '\0'));
        const qint64 sizeBefore = m_file.size();
        try {
            writeOrFail(qint64(block) * m_blockSize, head, data, tail);
            setNextFreeBlock(quint32(next));
            m_checkedLast = block;
            m_checkedSize = m_file.size();
        } catch (const Exception &) {
            // Blocks cut short by a full disk are no memo's: give the room back.
            m_file.resize(sizeBefore);
            throw;
        }
    }
    return block;
}

}
