#include "platform/dbf/DbfTable.h"

#include "platform/Exceptions.h"
#include "platform/dbf/DbfCodePage.h"
#include "platform/dbf/DbfFieldValue.h"
#include "platform/dbf/DbfFileIo.h"
#include "platform/dbf/DbfLock.h"
#include "platform/dbf/DbfMemo.h"
#include "platform/dbf/DbfRecordIndex.h"

#include <QFileInfo>
#include <QStringDecoder>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <limits>

namespace dbf {

using namespace detail;

DbfTable::~DbfTable() = default;

void DbfTable::fail(const QString &message) const
{
    throw EDatabaseError(message);
}

QString DbfTable::fileName() const
{
    return QFileInfo(m_path).fileName();
}

bool DbfTable::isFoxPro() const
{
    return isFoxProVersion(m_version);
}
bool DbfTable::isVisualFoxPro() const
{
    return isVfpVersion(m_version);
}

bool DbfTable::readRecord(quint32 recno, QByteArray &rec)
{
    if (recno == 0 || recno > m_recordCount)
        return false;
    const auto lock = readLock();
    if (!m_file.seek(qint64(m_headerLength) + qint64(recno - 1) * m_recordLength))
        return false;
    rec = m_file.read(m_recordLength);
    return rec.size() == m_recordLength;
}

int DbfTable::readRecords(quint32 recno, int count, QByteArray &buf)
{
    if (recno == 0 || recno > m_recordCount)
        return 0;
    count = int(std::min<qint64>(count, qint64(m_recordCount) - recno + 1));
    const auto lock = readLock();
    if (!m_file.seek(qint64(m_headerLength) + qint64(recno - 1) * m_recordLength))
        return 0;
    buf = m_file.read(qint64(count) * m_recordLength);
    return int(buf.size() / m_recordLength);
}

QString DbfTable::decode(QByteArrayView bytes) const
{
    return m_codePage->decode(bytes);
}

bool DbfTable::decodeExactly(QByteArrayView bytes, QString *text) const
{
    bool ok = false;
    *text = m_codePage->decode(bytes, &ok);
    return ok;
}

QByteArray DbfTable::encode(const QString &text, const FieldDef &f) const
{
    bool ok = false;
    QByteArray out = m_codePage->encode(text, &ok);
    if (ok)
        return out;
    const QString codePage = m_codePage->name().isEmpty() ? QStringLiteral("Latin-1") : m_codePage->name();
    // Name the first character that does not come back, so the user knows what to change.
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString one = text.mid(i, n);
        m_codePage->encode(one, &ok);
        if (!ok)
            fail(QStringLiteral("The character '%1' of the value for column %2 cannot be stored in %3, whose "
                                "code page %4 lacks it")
                     .arg(one, f.name, fileName(), codePage));
        i += n;
    }
    fail(QStringLiteral("The value for column %1 holds characters that the code page %2 of %3 cannot store")
             .arg(f.name, codePage, fileName()));
}

bool DbfTable::isNull(const char *rec, const FieldDef &f) const
{
    if (f.nullBit < 0 || m_nullFlagsField < 0)
        return false;
    const FieldDef &nf = m_fields[m_nullFlagsField];
    const int byte = f.nullBit / 8;
    if (byte >= nf.length)
        return false;
    return (uchar(rec[nf.offset + byte]) >> (f.nullBit % 8)) & 1;
}

void DbfTable::setNull(QByteArray &rec, const FieldDef &f, bool null) const
{
    if (f.nullBit < 0 || m_nullFlagsField < 0)
        return;
    const FieldDef &nf = m_fields[m_nullFlagsField];
    const int byte = f.nullBit / 8;
    if (byte >= nf.length)
        return;
    uchar b = uchar(rec[nf.offset + byte]);
    if (null)
        b |= uchar(1 << (f.nullBit % 8));
    else
        b &= uchar(~(1 << (f.nullBit % 8)));
    rec[nf.offset + byte] = char(b);
}

QVariant DbfTable::value(const char *rec, int column)
{
    const FieldDef &f = this->column(column);
    if (isNull(rec, f))
        return QVariant();
    const char *p = rec + f.offset;
    const QByteArray raw = QByteArray::fromRawData(p, f.length);
    if (f.raw)
        return QByteArray(p, f.length);
    switch (f.type) {
    case 'C': {
        qsizetype n = f.length;
        while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\0'))
            --n;
        return decode(QByteArrayView(p, n));
    }
    case 'N':
    case 'F': return numberValue(raw);
    case 'D': return dateValue(raw);
    case 'L': return logicalValue(p[0]);
    default: break;
    }
    QVariant fixed;
    if (binaryFieldValue(p, f, isVisualFoxPro(), &fixed))
        return fixed;
    if (isMemoType(f.type, m_version)) {
        const quint32 block = memoBlock(rec, f);
        if (block == 0)
            return QVariant();
        bool binary = false;
        MemoFile &m = memo();
        const auto lock = readLock();
        const QByteArray data = m.read(block, &binary);
        return memoValue(data, binary, f, m.kind() == MemoKind::FoxPro);
    }
    // A field type we do not know: show its bytes as they are.
    return QString::fromLatin1(raw).trimmed();
}

// The value a memo's bytes hold: the one rule of reading, which prepareMemo
// also asks before it stores a text.
QVariant DbfTable::memoValue(const QByteArray &data, bool binary, const FieldDef &f, bool foxProMemo) const
{
    // FoxPro says text or bytes in each block; dBase memos by their bytes.
    if (binary || isBinaryMemoType(f.type) || (f.flags & 0x04) || (!foxProMemo && looksBinary(data)))
        return data;
    if (data.startsWith("\xEF\xBB\xBF")) {
        // UTF-8 with its byte-order mark (text written with the mark is stored
        // so, and so are files stored as they are): the mark says how to read
        // it, and stays. In a single-byte code page these bytes are the
        // letters "ï»¿", which a text seldom begins with; one that does is
        // not stored so (prepareMemo).
        QStringDecoder utf8(QStringDecoder::Utf8,
                            QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        const QString text = utf8.decode(data);
        if (!utf8.hasError())
            return text;
    }
    // Bytes the code page cannot read as text (another program's) stay bytes.
    QString text;
    if (!decodeExactly(data, &text))
        return data;
    return text;
}

bool DbfTable::storedText(int column, const QString &text, QByteArray *bytes) const
{
    const FieldDef &f = this->column(column);
    if (f.type != 'C' || f.nullBit >= 0)
        return false;
    try {
        *bytes = encode(text, f);
    } catch (const Exception &) {
        return false;
    }
    // Decoding must give the text back, or byte equality would not be text equality.
    return decode(*bytes) == text;
}

bool DbfTable::holdsText(const char *rec, int column, const QByteArray &bytes) const
{
    const FieldDef &f = this->column(column);
    const char *p = rec + f.offset;
    qsizetype n = f.length;
    while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\0'))
        --n;
    return n == bytes.size() && memcmp(p, bytes.constData(), size_t(n)) == 0;
}

void DbfTable::setValue(QByteArray &rec, int column, const QVariant &v)
{
    const FieldDef &f = this->column(column);
    if (f.raw)
        fail(QStringLiteral("Column %1 of %2 has the dBase 7 field type '%3', which this program cannot write")
                 .arg(f.name, fileName(), QString(QLatin1Char(f.type))));
    char *p = rec.data() + f.offset;
    const bool null = !v.isValid() || v.isNull();
    setNull(rec, f, null && f.nullBit >= 0);

    if (isMemoType(f.type, m_version)) {
        storeMemo(rec, prepareMemo(column, v));
        return;
    }

    const FieldWriter w{f, p, v, null, m_path};
    switch (f.type) {
    case 'C':
        if (null)
            w.blank();
        else
            w.characters(v.typeId() == QMetaType::QByteArray ? v.toByteArray() : encode(valueText(v), f));
        return;
    case 'N':
    case 'F': w.number(); return;
    case 'D': w.date(); return;
    case 'L': w.logical(); return;
    default: break;
    }

    if (f.length == 4 && f.type == 'I') {
        w.integer();
        return;
    }
    const bool isDouble = f.length == 8 && (f.type == 'O' || (f.type == 'B' && isVisualFoxPro()));
    if (isDouble || (f.type == 'Y' && f.length == 8)) {
        w.binaryNumber(isDouble);
        return;
    }
    if (f.type == 'T' && f.length == 8) {
        w.dateTime();
        return;
    }
    fail(QStringLiteral("Column %1 of %2 has the field type '%3', which this program cannot write")
             .arg(f.name, fileName(), QString(QLatin1Char(f.type))));
}

void DbfTable::setValues(QByteArray &rec, const QList<QPair<int, QVariant>> &values)
{
    const WriteScope write(*this);
    // Every value is checked before the memo file changes, so a refused
    // value leaves no memo rewritten under a record that keeps its old values.
    QByteArray changed = rec;
    QList<PendingMemo> memos;
    for (const auto &[column, value] : values) {
        if (isMemoColumn(column))
            memos.append(prepareMemo(column, value));
        else
            setValue(changed, column, value);
    }
    checkAutoIncrement(rec, changed);
    checkMemosWritable(changed, memos);
    for (const PendingMemo &m : memos)
        storeMemo(changed, m);
    rec = changed;
}

// The table numbers its autoincrement fields itself (appendRecord).
void DbfTable::checkAutoIncrement(const QByteArray &before, const QByteArray &after) const
{
    for (const FieldDef &f : m_fields) {
        if (f.descriptor >= 0 && memcmp(before.constData() + f.offset, after.constData() + f.offset, 4) != 0)
            fail(QStringLiteral("Column %1 of %2 is numbered by the table (autoincrement) and takes no value")
                     .arg(f.name, fileName()));
    }
}

// Each autoincrement field gets the next value its descriptor holds, read
// under the writer's lock; the descriptor moves on by its step before the
// record is written, so a failed write leaves a gap, never a number twice.
void DbfTable::fillAutoIncrement(QByteArray &rec)
{
    for (const FieldDef &f : m_fields) {
        if (f.descriptor < 0)
            continue;
        QByteArray d;
        if (m_file.seek(f.descriptor + 19))
            d = m_file.read(5);
        if (d.size() != 5)
            throw EInOutError(
                QStringLiteral("Cannot read the header of %1: %2").arg(native(m_path), m_file.errorString()));
        const qint32 next = qFromLittleEndian<qint32>(d.constData());
        const quint8 step = quint8(d[4]);
        if (step == 0)
            fail(QStringLiteral("The table %1 is damaged: the autoincrement of column %2 has the step 0; nothing "
                                "was written to it")
                     .arg(native(m_path), f.name));
        if (qint64(next) + step > std::numeric_limits<qint32>::max())
            fail(QStringLiteral("The autoincrement of column %1 of %2 has reached its largest value (%3); no row "
                                "can be added")
                     .arg(f.name, fileName())
                     .arg(next));
        char after[4];
        qToLittleEndian<qint32>(next + step, after);
        if (const int error = writeAt(m_file, f.descriptor + 19, QByteArrayView(after, 4)))
            failWrite(QStringLiteral("Cannot write the header of %1").arg(native(m_path)), error);
        qToLittleEndian<qint32>(next, rec.data() + f.offset);
    }
}

QByteArray DbfTable::blankRecord() const
{
    QByteArray rec(m_recordLength, ' ');
    for (const FieldDef &f : m_fields) {
        const bool binaryField = f.system || f.type == 'I' || f.type == 'Y' || f.type == 'T' || f.type == 'O'
            || (f.type == 'B' && isVisualFoxPro()) || (isMemoType(f.type, m_version) && f.length == 4);
        if (binaryField)
            memset(rec.data() + f.offset, 0, size_t(f.length));
        if (f.type == 'L')
            rec[f.offset] = '?';
    }
    for (const FieldDef &f : m_fields) {
        if (f.nullBit >= 0)
            setNull(rec, f, true);
    }
    return rec;
}

quint32 DbfTable::appendRecord(const QByteArray &rec)
{
    const WriteScope write(*this);
    Q_ASSERT(rec.size() == m_recordLength);
    const qint64 pos = qint64(m_headerLength) + qint64(m_recordCount) * m_recordLength;
    QByteArray bytes = rec + '\x1A';
    fillAutoIncrement(bytes);
    if (const int error = writeAt(m_file, pos, bytes)) {
        // No half record: the file ends as it did, with its end mark.
        if (m_file.resize(pos))
            writeAt(m_file, pos, "\x1A");
        failWrite(QStringLiteral("Cannot write a record to %1").arg(native(m_path)), error);
    }
    ++m_recordCount;
    try {
        writeHeaderCount();
    } catch (const Exception &) {
        // An uncounted record would be counted by the next writer: take it back.
        --m_recordCount;
        if (m_file.resize(pos))
            writeAt(m_file, pos, "\x1A");
        throw;
    }
    noteWritten(m_recordCount, bytes);
    return m_recordCount;
}

void DbfTable::writeRecord(quint32 recno, const QByteArray &rec)
{
    const WriteScope write(*this);
    Q_ASSERT(rec.size() == m_recordLength);
    if (recno == 0 || recno > m_recordCount)
        fail(QStringLiteral("Record %1 of %2 does not exist").arg(recno).arg(fileName()));
    if (const int error = writeAt(m_file, qint64(m_headerLength) + qint64(recno - 1) * m_recordLength, rec)) {
        m_index.reset(); // part of the record may have changed
        failWrite(QStringLiteral("Cannot write a record to %1").arg(native(m_path)), error);
    }
    noteWritten(recno, rec);
    writeHeaderCount();
}

void DbfTable::deleteRecord(quint32 recno)
{
    const WriteScope write(*this);
    if (recno == 0 || recno > m_recordCount)
        fail(QStringLiteral("Record %1 of %2 does not exist").arg(recno).arg(fileName()));
    if (const int error = writeAt(m_file, qint64(m_headerLength) + qint64(recno - 1) * m_recordLength, "*"))
        failWrite(QStringLiteral("Cannot write a record to %1").arg(native(m_path)), error);
    writeHeaderCount();
}

void DbfTable::checkDroppable()
{
    dropFiles(false);
}

void DbfTable::removeFiles()
{
    dropFiles(true);
}

void DbfTable::dropFiles(bool remove)
{
    checkWritable();
    // Under the writers' lock: a row being written is finished first, and a
    // writer waiting for the lock then finds the table gone.
    auto tableLock = std::make_unique<FileLock>(m_file, kLockWaitMs, busyMessage());
    // Only the files this table opened: another run may have dropped it and
    // created a new table of the name.
    if (!pathNamesFile(m_path, m_file))
        fail(QStringLiteral("The table %1 was dropped or replaced by another run after this run opened it; DROP "
                            "TABLE deleted nothing")
                 .arg(native(m_path)));
    // A memo file beside a table without memo fields is not the table's.
    const QString memoFile = hasMemoFields() ? memoPath() : QString();
    std::unique_ptr<FileLock> memoLock;
    if (!memoFile.isEmpty()) {
        if (m_memo && m_memo->path() != memoFile)
            m_memo.reset();
        MemoFile &m = memo();
        memoLock = m.lock(kLockWaitMs, busyMessage());
        if (!m.stillAtItsPath())
            fail(
                QStringLiteral("The memo file %1 of the table %2 was dropped or replaced by another run after this run "
                               "opened it; DROP TABLE deleted nothing")
                    .arg(native(memoFile), native(m_path)));
    }
    if (!remove)
        return;
    if (!QFile::remove(m_path))
        throw EInOutError(QStringLiteral("Cannot delete %1").arg(native(m_path)));
    if (!memoFile.isEmpty() && !QFile::remove(memoFile))
        throw EInOutError(QStringLiteral("Cannot delete %1").arg(native(memoFile)));
    memoLock.reset();
    tableLock.reset();
    m_memo.reset();
    m_file.close();
}

}
