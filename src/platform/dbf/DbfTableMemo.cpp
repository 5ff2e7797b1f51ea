#include "platform/dbf/DbfTable.h"

#include "platform/Exceptions.h"
#include "platform/dbf/DbfCodePage.h"
#include "platform/dbf/DbfFieldValue.h"
#include "platform/dbf/DbfFileIo.h"
#include "platform/dbf/DbfLock.h"
#include "platform/dbf/DbfMemo.h"
#include "platform/dbf/DbfRecordIndex.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace dbf {

using namespace detail;

namespace {

// The memo extensions a version byte names: dBase .dbt, FoxPro .fpt; both,
// .dbt first, for the versions that name neither.
QStringList memoExtensions(quint8 version)
{
    if (isFoxProVersion(version))
        return {QStringLiteral("fpt")};
    switch (version) {
    case 0x83:
    case 0x8B:
    case 0x8C:
    case 0x8E:
    case 0xCB: return {QStringLiteral("dbt")};
    default: return {QStringLiteral("dbt"), QStringLiteral("fpt")};
    }
}

}

// The table's own memo file: its name with the extension the version byte
// names, in the letter case of the table's own extension, as the file system
// finds it; a name that differs in case only when no other table file of the
// folder has that name exactly (a case twin keeps its memo file).
QString DbfTable::memoPath() const
{
    const QFileInfo fi(m_path);
    const QDir dir = fi.dir();
    const QString base = fi.completeBaseName();
    const QStringList entries = dir.entryList(QDir::Files);
    auto claimedByAnother = [&](const QString &memoBase) {
        for (const QString &entry : entries) {
            const QFileInfo e(entry);
            if (entry != fi.fileName() && e.completeBaseName() == memoBase
                && e.suffix().compare(QLatin1String("dbf"), Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    };
    for (const QString &ext : memoExtensions(m_version)) {
        const QString own = ownMemoName(ext);
        if (QFileInfo(own).isFile())
            return own;
        for (const QString &entry : entries) {
            const QFileInfo e(entry);
            if (e.suffix().compare(ext, Qt::CaseInsensitive) == 0
                && e.completeBaseName().compare(base, Qt::CaseInsensitive) == 0
                && !claimedByAnother(e.completeBaseName()))
                return dir.filePath(entry);
        }
    }
    return QString();
}

// The table's name with the memo extension ext, in the case of its own extension.
QString DbfTable::ownMemoName(const QString &ext) const
{
    const QFileInfo fi(m_path);
    const bool upper = fi.suffix() == fi.suffix().toUpper() && fi.suffix() != fi.suffix().toLower();
    return fi.dir().filePath(fi.completeBaseName() + QLatin1Char('.') + (upper ? ext.toUpper() : ext));
}

bool DbfTable::hasMemoFields() const
{
    return std::any_of(m_fields.begin(), m_fields.end(),
                       [this](const FieldDef &f) { return isMemoType(f.type, m_version); });
}

MemoFile &DbfTable::memo()
{
    if (!m_memo) {
        const QString p = memoPath();
        if (p.isEmpty())
            fail(QStringLiteral("The memo file %1 of the table %2 is missing: its memo values can be neither read nor "
                                "written")
                     .arg(native(ownMemoName(memoExtensions(m_version).first())), fileName()));
        MemoKind kind = MemoKind::DBase4;
        if (p.endsWith(QLatin1String("fpt"), Qt::CaseInsensitive))
            kind = MemoKind::FoxPro;
        else if (m_version == 0x83)
            kind = MemoKind::DBase3;
        m_memo = std::make_unique<MemoFile>(p, kind, m_readOnly);
        m_memo->setValueLimit(m_valueLimit);
    }
    // Always after the table's own lock: no two writers wait for each other.
    if (m_writeDepth > 0 && !m_memoLock) {
        m_memoLock = m_memo->lock(kLockWaitMs, busyMessage());
        // A memo file moved over this one, or deleted: the records would
        // point into a file no reader sees.
        if (!m_memo->stillAtItsPath()) {
            m_memoLock.reset();
            fail(replacedMessage(m_memo->path()));
        }
    }
    return *m_memo;
}

void DbfTable::setValueLimit(qint64 bytes)
{
    m_valueLimit = bytes;
    if (m_memo)
        m_memo->setValueLimit(bytes);
}

quint32 DbfTable::memoBlock(const char *rec, const FieldDef &f) const
{
    if (f.length == 4)
        return qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(rec + f.offset));
    // The usual form, digits after blanks, without building a text (scans read
    // every record's pointers).
    const char *p = rec + f.offset, *end = p + f.length;
    while (p < end && *p == ' ')
        ++p;
    if (end - p <= 9 && p < end && std::all_of(p, end, [](char c) { return c >= '0' && c <= '9'; })) {
        quint32 block = 0;
        for (; p < end; ++p)
            block = block * 10 + quint32(*p - '0');
        return block;
    }
    const QByteArray text = QByteArray(rec + f.offset, f.length).trimmed();
    bool ok = false;
    const quint32 block = text.toUInt(&ok);
    return ok ? block : 0;
}

void DbfTable::setMemoBlock(QByteArray &rec, const FieldDef &f, quint32 block) const
{
    if (f.length == 4) {
        qToLittleEndian<quint32>(block, reinterpret_cast<uchar *>(rec.data() + f.offset));
        return;
    }
    const QByteArray text = block ? QByteArray::number(block).rightJustified(f.length, ' ') : QByteArray(f.length, ' ');
    memcpy(rec.data() + f.offset, text.constData(), size_t(f.length));
}

DbfTable::PendingMemo DbfTable::prepareMemo(int column, const QVariant &v)
{
    checkWritable();
    const FieldDef &f = this->column(column);
    PendingMemo m;
    m.column = column;
    if (!v.isValid() || v.isNull()) {
        m.null = true;
        return m;
    }
    // Whether the value is text or bytes is settled here, as value() reads it.
    if (v.typeId() == QMetaType::QByteArray) {
        m.data = v.toByteArray();
        m.binary = true;
    } else if (const QString text = valueText(v); isBinaryMemoType(f.type) || (f.flags & 0x04)) {
        // A field of bytes takes text as SQLite holds it: its UTF-8 bytes.
        m.data = text.toUtf8();
        m.binary = true;
    } else {
        const bool foxProMemo = memo().kind() == MemoKind::FoxPro;
        // Read back by the byte-order mark, or (dBase, no text flag) as bytes
        // for its control characters: either way its UTF-8 bytes come back.
        const bool utf8 = text.startsWith(QChar(0xFEFF)) || (!foxProMemo && holdsControl(text));
        m.data = utf8 ? text.toUtf8() : encode(text, f);
        // What is stored must read back as this text (or, in a dBase memo, as
        // its UTF-8 bytes): text whose code-page bytes the reader takes for a
        // UTF-8 mark would come back as another text.
        const QVariant back = memoValue(m.data, false, f, foxProMemo);
        const bool same = back.typeId() == QMetaType::QString
            ? back.toString() == text
            : !foxProMemo && holdsControl(text) && back.toByteArray() == m.data && utf8;
        if (!same) {
            const QString codePage = m_codePage->name().isEmpty() ? QStringLiteral("Latin-1") : m_codePage->name();
            if (m.data.startsWith("\xEF\xBB\xBF") && !utf8)
                fail(QStringLiteral("The text for column %1 of %2 begins with the letters \"%3\", whose bytes in the "
                                    "code page %4 are a UTF-8 byte-order mark: it would read back as another text, "
                                    "and is not stored")
                         .arg(f.name, fileName(), text.left(3), codePage));
            fail(QStringLiteral("The text for column %1 of %2 would read back from the memo as another value (code "
                                "page %3), and is not stored")
                     .arg(f.name, fileName(), codePage));
        }
    }
    const QString problem = memo().refusal(m.data);
    if (!problem.isEmpty())
        fail(QStringLiteral("Cannot store the value of column %1 of %2: %3").arg(f.name, fileName(), problem));
    return m;
}

void DbfTable::storeMemo(QByteArray &rec, const PendingMemo &m)
{
    const FieldDef &f = column(m.column);
    setNull(rec, f, m.null && f.nullBit >= 0);
    if (m.null) {
        setMemoBlock(rec, f, 0);
        return;
    }
    const WriteScope write(*this);
    quint32 block = 0;
    try {
        block = memo().write(
            m.data, m.binary, memoBlock(rec.constData(), f),
            [this](quint32 first, qint64 count) { return memoBlocksShared(first, count); },
            [this] { return highestMemoBlock(); });
    } catch (const Exception &e) {
        const QString message =
            QStringLiteral("Cannot store the value of column %1 of %2: %3").arg(f.name, fileName(), e.message());
        // A full disk stops the run, as it does on the other kinds.
        if (IsRunFatal(e))
            throw EFatalInOutError(message);
        fail(message);
    }
    setMemoBlock(rec, f, block);
}

quint32 DbfTable::highestMemoBlock()
{
    return recordIndex().highestBlock();
}

// Whether memo pointers of the table, other than the one record's being
// rewritten, point into the blocks [first, first + count): cross-linked
// records, or a memo whose length claims the next memo's blocks (a damaged
// file). Its blocks then stay as they are for the others.
bool DbfTable::memoBlocksShared(quint32 first, qint64 count)
{
    return recordIndex().blocksShared(first, count);
}

// A damaged memo file refuses the record's first memo, not its second after
// the first was rewritten in place.
void DbfTable::checkMemosWritable(const QByteArray &rec, const QList<PendingMemo> &memos)
{
    QList<quint32> replaced;
    for (const PendingMemo &m : memos) {
        if (!m.null)
            replaced.append(memoBlock(rec.constData(), column(m.column)));
    }
    if (replaced.isEmpty())
        return;
    try {
        memo().checkWritable([this] { return highestMemoBlock(); }, replaced,
                             [this](quint32 first, qint64 count) { return memoBlocksShared(first, count); });
    } catch (const Exception &e) {
        fail(QStringLiteral("Cannot store the value of column %1 of %2: %3")
                 .arg(column(memos.first().column).name, fileName(), e.message()));
    }
}

}
