#include "platform/dbf/DbfMemo.h"

#include "platform/Exceptions.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>

namespace dbf {

namespace {
const char kDBase4Mark[4] = {'\xFF', '\xFF', '\x08', '\x00'};
const int kHeaderSize = 512;
const quint32 kFoxProBlockSize = 64;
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

void MemoFile::seekOrFail(qint64 pos)
{
    if (!m_file.seek(pos))
        fail(QStringLiteral("Cannot seek in the memo file %1: %2")
                 .arg(QDir::toNativeSeparators(m_path), m_file.errorString()));
}

void MemoFile::writeOrFail(const QByteArray &bytes)
{
    if (!bytes.isEmpty() && m_file.write(bytes) != bytes.size())
        fail(QStringLiteral("Cannot write the memo file %1: %2")
                 .arg(QDir::toNativeSeparators(m_path), m_file.errorString()));
}

void MemoFile::writeOrFail(const QByteArray &head, const QByteArray &data, const QByteArray &tail)
{
    // A small value goes out in one write; a large one is not copied.
    if (data.size() <= 64 * 1024) {
        writeOrFail(head + data + tail);
        return;
    }
    writeOrFail(head);
    writeOrFail(data);
    writeOrFail(tail);
}

QByteArray MemoFile::read(quint32 block, bool *binary)
{
    if (binary)
        *binary = false;
    if (block == 0)
        return QByteArray();
    const qint64 pos = qint64(block) * m_blockSize;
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
    // dBase III: text up to the first end-of-file byte, the bytes just read
    // included. Most memos end in their first block: read that, then ever
    // larger pieces.
    QByteArray data;
    QByteArray chunk = std::move(head);
    for (qint64 piece = m_blockSize;; piece = std::min<qint64>(piece * 2, 1024 * 1024)) {
        if (chunk.isEmpty())
            return data;
        const qsizetype end = chunk.indexOf('\x1A');
        if (end >= 0) {
            data.append(chunk.constData(), end);
            return data;
        }
        data.append(chunk);
        chunk = m_file.read(piece);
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
    const QByteArray data = m_file.read(length);
    if (data.size() != qsizetype(length))
        fail(QStringLiteral("Cannot read memo block %1 of %2: %3")
                 .arg(block)
                 .arg(QDir::toNativeSeparators(m_path), m_file.errorString()));
    return data;
}

qint64 MemoFile::storedSize(quint32 block)
{
    const qint64 pos = qint64(block) * m_blockSize;
    if (block == 0 || pos >= m_file.size())
        return -1;
    seekOrFail(pos);
    const QByteArray head = m_file.read(8);
    if (head.size() < 8)
        return -1;
    const auto *h = reinterpret_cast<const uchar *>(head.constData());
    if (m_kind == MemoKind::FoxPro)
        return 8 + qint64(qFromBigEndian<quint32>(h + 4));
    // Count only the end marks that are really there: other programs write
    // one 1A after a dBase III memo and none after a dBase IV one, and their
    // next memo may start right behind.
    qint64 size;
    char mark;
    if (hasDBase4Mark(head)) {
        size = std::max<qint64>(qFromLittleEndian<quint32>(h + 4), 8);
        mark = '\x1F';
    } else {
        size = read(block).size();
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

quint32 MemoFile::nextFreeBlock()
{
    seekOrFail(0);
    const QByteArray head = m_file.read(4);
    if (head.size() < 4)
        fail(QStringLiteral("The memo file %1 has no header").arg(QDir::toNativeSeparators(m_path)));
    const auto *h = reinterpret_cast<const uchar *>(head.constData());
    const quint32 stated = m_kind == MemoKind::FoxPro ? qFromBigEndian<quint32>(h) : qFromLittleEndian<quint32>(h);
    // Never trust a header that points into data already stored.
    const quint32 byEnd = blocksFor(m_file.size());
    const quint32 first = blocksFor(kHeaderSize);
    return std::max({stated, byEnd, first});
}

void MemoFile::setNextFreeBlock(quint32 block)
{
    uchar b[4];
    if (m_kind == MemoKind::FoxPro)
        qToBigEndian<quint32>(block, b);
    else
        qToLittleEndian<quint32>(block, b);
    seekOrFail(0);
    writeOrFail(QByteArray(reinterpret_cast<const char *>(b), 4));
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

quint32 MemoFile::write(const QByteArray &data, bool binary, quint32 oldBlock)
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
    const qint64 oldSize = oldBlock ? storedSize(oldBlock) : -1;
    quint32 block;
    if (oldSize > 0 && blocksFor(size) <= blocksFor(oldSize)) {
        block = oldBlock;
        seekOrFail(qint64(block) * m_blockSize);
        writeOrFail(head, data, tail);
    } else {
        block = nextFreeBlock();
        const quint32 next = block + blocksFor(size);
        if (qint64(next) * m_blockSize > 0xFFFFFFFFLL)
            fail(QStringLiteral("the memo file %1 is full").arg(QDir::toNativeSeparators(m_path)));
        // Keep whole blocks so the next free block is where the header says.
        tail.append(QByteArray(qsizetype(qint64(next - block) * m_blockSize - size), '\0'));
        const qint64 sizeBefore = m_file.size();
        try {
            seekOrFail(qint64(block) * m_blockSize);
            writeOrFail(head, data, tail);
            setNextFreeBlock(next);
        } catch (const Exception &) {
            // Blocks cut short by a full disk are no memo's: give the room back.
            m_file.resize(sizeBefore);
            throw;
        }
    }
    if (!m_file.flush())
        fail(QStringLiteral("Cannot write the memo file %1: %2")
                 .arg(QDir::toNativeSeparators(m_path), m_file.errorString()));
    return block;
}

}
