/*
 * Reads, checks and creates the fixed DBF header. On open, the version byte and lengths are
 * validated, and each field descriptor becomes a FieldDef with its record offset and, in Visual
 * FoxPro, its null-flag bit. The language driver byte selects the code page. The scan also notes
 * why the table must stay read-only (a dBase 7 binary field, a field too narrow for its type, a
 * production index beside it), and checkWritable raises these before any write. create writes a
 * fresh header for a Format and, when a field needs one, an empty memo file, deleting the table
 * again if that fails.
 */
#include "platform/dbf/DbfTable.h"

#include "platform/Exceptions.h"
#include "platform/dbf/DbfCodePage.h"
#include "platform/dbf/DbfFieldValue.h"
#include "platform/dbf/DbfFileIo.h"
#include "platform/dbf/DbfLock.h"
#include "platform/dbf/DbfMemo.h"
#include "platform/dbf/DbfRecordIndex.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>

namespace dbf {

using namespace detail;

namespace {

// One field descriptor of the header (32 bytes, 48 in dBase 7); the offset
// and null bit are the caller's to set.
// The name bytes of a field descriptor, up to the first NUL.
QByteArray fieldNameBytes(const uchar *d, bool dbase7)
{
    // Names take 32 bytes in dBase 7 and 11 otherwise; a name filling all of them has no NUL, so
    // the whole buffer is returned.
    const QByteArray rawName(reinterpret_cast<const char *>(d), dbase7 ? 32 : 11);
    const qsizetype nul = rawName.indexOf('\0');
    return nul >= 0 ? rawName.left(nul) : rawName;
}

FieldDef fieldDescriptor(const uchar *d, quint8 version, bool dbase7)
{
    const int nameSize = dbase7 ? 32 : 11;
    FieldDef f;
    f.name = QString::fromLatin1(fieldNameBytes(d, dbase7)).trimmed();
    f.type = char(d[nameSize]);
    // Type, length and decimals sit right after the name: bytes 11, 16 and 17, or 32, 33 and 34 in
    // dBase 7.
    f.length = d[dbase7 ? 33 : 16];
    f.decimals = d[dbase7 ? 34 : 17];
    // Their binary encodings are kept as bytes, and never written.
    if (dbase7 && (f.type == 'I' || f.type == '+' || f.type == 'O' || f.type == '@'))
        f.raw = true;
    // Example: length byte 0x10 with decimals 0x01 gives a width of 16 + 256 = 272 and no
    // decimals.
    if (f.type == 'C' && f.decimals > 0 && !isVfpVersion(version)) {
        // Clipper / FoxPro wide character fields keep the high byte of the width here.
        f.length += f.decimals * 256;
        f.decimals = 0;
    }
    // Only Visual FoxPro reads flag byte 18; other versions get 0, so the system, nullable and
    // binary tests see no flag set.
    f.flags = isVfpVersion(version) ? d[18] : 0;
    return f;
}

// A field narrower than every value of its type (a damaged or hand-made
// header): a date takes 8 bytes, a logical 1, a memo pointer 10 digits or 4
// binary bytes; a write would cut the value or run into the next field.
bool tooNarrow(const FieldDef &f, quint8 version)
{
    if (f.raw)
        return false;
    switch (f.type) {
    case 'D': return f.length < 8;
    case 'L': return f.length < 1;
    // A memo pointer is either 4 binary bytes or at least 10 digits; a memo field 8 wide is too
    // narrow, one 4 wide is not.
    default: return isMemoType(f.type, version) && f.length != 4 && f.length < 10;
    }
}

// dBase 7 may name its language driver only in the header, after the first 32 bytes.
const char *dbase7DriverCodec(QFile &file)
{
    // Bytes 32 to 63 follow the fixed header; the caller uses this only when byte 29 is 0. An
    // unmatched name returns null, and the table keeps the default code page.
    file.seek(32);
    const QByteArray driver = file.read(32);
    if (driver.startsWith("DBWIN"))
        return "windows-1252";
    if (driver.startsWith("DB437"))
        return "IBM437";
    if (driver.startsWith("DB850"))
        return "IBM850";
    return nullptr;
}

// The index file beside the table that the header marks as the table's own
// (.mdx or .cdx of the same base name): it would go stale on every write.
QString productionIndexFile(const QString &path)
{
    QString found;
    const QFileInfo fi(path);
    // Every matching entry overwrites found, so with both an .mdx and a .cdx present the one
    // listed last is named.
    for (const QString &entry : fi.dir().entryList(QDir::Files)) {
        const QFileInfo e(entry);
        if (e.completeBaseName().compare(fi.completeBaseName(), Qt::CaseInsensitive) == 0
            && (e.suffix().compare(QLatin1String("mdx"), Qt::CaseInsensitive) == 0
                || e.suffix().compare(QLatin1String("cdx"), Qt::CaseInsensitive) == 0))
            found = fi.dir().filePath(entry);
    }
    return found;
}

// The header of a new, empty table: version, date, lengths and one
// descriptor per field, ended by 0x0D (and Visual FoxPro's backlink area).
QByteArray newHeader(Format format, const QList<FieldSpec> &fields, bool hasMemo, int recordLength)
{
    // Without a memo, dBase IV and FoxPro 2 write the same 0x03 byte as dBase III.
    quint8 version = 0x03;
    switch (format) {
    case Format::DBase3: version = hasMemo ? 0x83 : 0x03; break;
    case Format::DBase4: version = hasMemo ? 0x8B : 0x03; break;
    case Format::FoxPro2: version = hasMemo ? 0xF5 : 0x03; break;
    case Format::VisualFoxPro: version = 0x30; break;
    }
    const bool vfp = format == Format::VisualFoxPro;
    // Example: three fields give 32 + 96 + 1 = 129 bytes; Visual FoxPro adds 263 for 392.
    const int headerLength = 32 + 32 * int(fields.size()) + 1 + (vfp ? 263 : 0);

    QByteArray header(headerLength, '\0');
    auto *h = reinterpret_cast<uchar *>(header.data());
    h[0] = version;
    const QDate today = QDate::currentDate();
    // The year is stored as years since 1900, clamped to fit one byte.
    h[1] = uchar(std::clamp(today.year() - 1900, 0, 255));
    h[2] = uchar(today.month());
    h[3] = uchar(today.day());
    // A new table holds no records, so bytes 4 to 7 stay 0 until records are appended.
    qToLittleEndian<quint32>(0, h + 4);
    qToLittleEndian<quint16>(quint16(headerLength), h + 8);
    qToLittleEndian<quint16>(quint16(recordLength), h + 10);
    h[28] = (vfp && hasMemo) ? 0x02 : 0x00;
    h[29] = 0x03; // Windows ANSI (cp1252)
    // Byte 0 of every record is its deletion flag, so the first field starts at 1.
    int offset = 1;
    for (int i = 0; i < fields.size(); ++i) {
        const FieldSpec &s = fields[i];
        uchar *d = h + 32 + 32 * i;
        const QByteArray name = s.name.toLatin1().toUpper();
        // At most 10 name bytes are copied, so byte 10 of the zeroed descriptor stays a NUL
        // terminator.
        memcpy(d, name.constData(), size_t(std::min<qsizetype>(name.size(), 10)));
        d[11] = uchar(s.type);
        // dBase III and IV descriptors leave the offset zero; readHeader derives offsets from the
        // field lengths instead.
        if (format != Format::DBase3 && format != Format::DBase4)
            qToLittleEndian<quint32>(quint32(offset), d + 12);
        // A character field wider than 255 splits its width over bytes 16 and 17: 300 is stored as
        // 0x2C and 0x01.
        if (s.type == 'C' && s.length > 255) {
            d[16] = uchar(s.length & 0xFF);
            d[17] = uchar(s.length >> 8);
        } else {
            d[16] = uchar(s.length);
            d[17] = uchar(s.decimals);
        }
        // Every Visual FoxPro memo type except M gets the binary flag.
        if (vfp && isMemoType(s.type, 0x30) && s.type != 'M')
            d[18] = 0x04; // binary: no code page translation
        offset += s.length;
    }
    // The 0x0D terminator follows the last descriptor; in Visual FoxPro the 263 zero bytes come
    // after it.
    h[32 + 32 * fields.size()] = 0x0D;
    return header;
}

}

Format formatFromOption(const QString &option)
{
    QString f = option.trimmed().toLower();
    // Stripping the prefix makes "dfClipper" and "Clipper" map alike.
    if (f.startsWith(QLatin1String("df")))
        f = f.mid(2);
    if (f == QLatin1String("dbaseiii") || f == QLatin1String("clipper") || f == QLatin1String("hipersix"))
        return Format::DBase3;
    if (f == QLatin1String("foxpro2") || f == QLatin1String("codebase"))
        return Format::FoxPro2;
    if (f == QLatin1String("visualfoxpro"))
        return Format::VisualFoxPro;
    // "dBaseIV", "dBaseV", "dBaseVII", "Auto" and anything else: dBase IV layout,
    // the newest one whose files every common reader understands.
    return Format::DBase4;
}

QString formatName(Format f)
{
    switch (f) {
    case Format::DBase3: return QStringLiteral("dBase III");
    case Format::DBase4: return QStringLiteral("dBase IV");
    case Format::FoxPro2: return QStringLiteral("FoxPro 2");
    case Format::VisualFoxPro: return QStringLiteral("Visual FoxPro");
    }
    // Reached only by a value outside the enum.
    return QString();
}

std::unique_ptr<DbfTable> DbfTable::open(const QString &path)
{
    std::unique_ptr<DbfTable> t(new DbfTable());
    t->m_path = path;
    t->m_file.setFileName(path);
    // Unbuffered: a write the disk refuses fails at once, and no refused bytes
    // linger in a buffer to land in the file at some later write.
    if (!t->m_file.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        // If read-write opening fails, a read-only handle is tried, and m_readOnly then makes
        // checkWritable refuse every write.
        if (!t->m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            throw EInOutError(
                QStringLiteral("Cannot open the DBF file %1: %2").arg(native(path), t->m_file.errorString()));
        t->m_readOnly = true;
    }
    // When readHeader throws, the unique_ptr frees the half-built table.
    t->readHeader();
    return t;
}

void DbfTable::readHeader()
{
    m_file.seek(0);
    const QByteArray head = m_file.read(32);
    if (head.size() < 32)
        fail(QStringLiteral("%1 is not a DBF file: it is shorter than a DBF header").arg(native(m_path)));
    const auto *h = reinterpret_cast<const uchar *>(head.constData());
    m_version = h[0];
    static const QList<quint8> known = {0x02, 0x03, 0x04, 0x30, 0x31, 0x32, 0x43, 0x63,
                                        0x83, 0x8B, 0x8C, 0x8E, 0xCB, 0xE5, 0xF5, 0xFB};
    // Versions 0x04 and 0x8C are dBase 7, with its wider descriptors and a driver name after the
    // fixed header.
    m_dbase7 = m_version == 0x04 || m_version == 0x8C;
    if (!known.contains(m_version))
        fail(QStringLiteral("%1 is not a DBF file (unknown version byte %2)")
                 .arg(native(m_path))
                 .arg(m_version, 2, 16, QLatin1Char('0')));
    m_recordCount = qFromLittleEndian<quint32>(h + 4);
    m_headerLength = qFromLittleEndian<quint16>(h + 8);
    m_recordLength = qFromLittleEndian<quint16>(h + 10);
    m_tableFlags = h[28];
    m_languageDriver = h[29];
    // At least 33 bytes: the 32-byte fixed header plus the terminator.
    if (m_headerLength < 33 || m_recordLength < 1)
        fail(QStringLiteral("%1 is not a DBF file: its header is damaged").arg(native(m_path)));

    // dBase 7: a 32-byte language driver name follows the header, and field
    // descriptors are 48 bytes with 32-byte names.
    const int descStart = m_dbase7 ? 68 : 32;
    // In dBase 7 the header must reach byte 69, for the driver name plus the terminator.
    const int descSize = m_dbase7 ? 48 : 32;
    if (m_headerLength < descStart + 1)
        fail(QStringLiteral("%1 is not a DBF file: its header is damaged").arg(native(m_path)));
    m_file.seek(descStart);
    const QByteArray desc = m_file.read(m_headerLength - descStart);
    m_fields.clear();
    m_columns.clear();
    m_nullFlagsField = -1;
    m_unwritableField.clear();
    m_narrowField.clear();
    int offset = 1;
    int nullBit = 0;
    // The scan stops at the 0x0D terminator or when less than a full descriptor remains, so a
    // header without a terminator still ends.
    for (qsizetype pos = 0; pos + descSize <= desc.size() && uchar(desc[pos]) != 0x0D; pos += descSize) {
        FieldDef f = fieldDescriptor(reinterpret_cast<const uchar *>(desc.constData() + pos), m_version, m_dbase7);
        // An integer with flag bits 0x04 and 0x08 both set keeps its descriptor's file position in
        // f.descriptor.
        if (isVfpVersion(m_version) && f.type == 'I' && f.length == 4 && (f.flags & 0x0C) == 0x0C)
            f.descriptor = descStart + pos;
        // Only the first raw field is named in the read-only message, and likewise the first
        // narrow field below.
        if (f.raw && m_unwritableField.isEmpty())
            m_unwritableField = f.name + QStringLiteral(" (") + QLatin1Char(f.type) + QLatin1Char(')');
        if (m_narrowField.isEmpty() && tooNarrow(f, m_version))
            m_narrowField =
                QStringLiteral("%1 (%2) is %3 bytes wide").arg(f.name, QString(QLatin1Char(f.type))).arg(f.length);
        // Offsets come from the running sum of lengths, not the stored offset, which dBase III and
        // IV leave zero.
        f.offset = offset;
        offset += f.length;
        // A field is a system field by flag 0x01 or by type '0'; it is kept in m_fields but not
        // listed as a column.
        f.system = (f.flags & 0x01) || f.type == '0';
        if (f.system) {
            if (f.name.compare(QLatin1String("_NullFlags"), Qt::CaseInsensitive) == 0)
                m_nullFlagsField = int(m_fields.size());
        } else if (isVfpVersion(m_version)) {
            // Example: a nullable V then a nullable C. V takes bit 0 for its length and bit 1 for
            // null; C takes bit 2.
            if (f.type == 'V' || f.type == 'Q')
                ++nullBit; // their length bit comes first
            if (f.flags & 0x02)
                f.nullBit = nullBit++;
        }
        // m_columns maps visible column numbers to positions in m_fields, skipping system fields.
        if (!f.system)
            m_columns.append(int(m_fields.size()));
        m_fields.append(f);
    }
    // Fields may leave slack at the end of a record but never exceed its length.
    if (offset > m_recordLength)
        fail(QStringLiteral("%1 is damaged: its fields are wider than its records").arg(native(m_path)));

    const char *codec = codePageOfDriver(m_languageDriver);
    if (!codec && m_dbase7 && m_languageDriver == 0)
        codec = dbase7DriverCodec(m_file);
    // Without a known codec the CodePage is unnamed, the decoding loop below is skipped, and field
    // names stay Latin-1.
    m_codePage = codec ? std::make_unique<CodePage>(QString::fromLatin1(codec)) : std::make_unique<CodePage>();
    // Field names are in the table's code page too (an OEM table's accents).
    for (qsizetype i = 0; i < m_fields.size() && !m_codePage->name().isEmpty(); ++i)
        m_fields[i].name =
            decode(fieldNameBytes(reinterpret_cast<const uchar *>(desc.constData() + i * descSize), m_dbase7))
                .trimmed();

    // An index file that the header marks as the table's own would go stale
    // on every write of ours.
    m_indexFile = (m_tableFlags & 0x01) ? productionIndexFile(m_path) : QString();
}

QString DbfTable::declaredType(int i) const
{
    // i counts visible columns, through column(), so system fields are never described.
    const FieldDef &f = column(i);
    if (f.raw)
        return QStringLiteral("BINARY(%1)").arg(f.length);
    switch (f.type) {
    case 'C': return QStringLiteral("VARCHAR(%1)").arg(f.length);
    case 'N': return QStringLiteral("NUMERIC(%1,%2)").arg(f.length).arg(f.decimals);
    case 'F': return QStringLiteral("FLOAT(%1,%2)").arg(f.length).arg(f.decimals);
    case 'D': return QStringLiteral("DATE");
    case 'T':
    case '@': return QStringLiteral("DATETIME");
    case 'L': return QStringLiteral("LOGICAL");
    // A Visual FoxPro memo flagged binary holds bytes, as a blob does.
    case 'M': return (f.flags & 0x04) ? QStringLiteral("BLOB") : QStringLiteral("MEMO");
    case 'G': return QStringLiteral("GENERAL");
    case 'P':
    case 'W': return QStringLiteral("BLOB");
    // 'B' is a double in Visual FoxPro and a blob in dBase.
    case 'B': return isVisualFoxPro() ? QStringLiteral("DOUBLE") : QStringLiteral("BLOB");
    case 'O': return QStringLiteral("DOUBLE");
    case 'I': return QStringLiteral("INTEGER");
    case 'Y': return QStringLiteral("CURRENCY");
    // An unrecognized type is described as fixed-width text.
    default: return QStringLiteral("CHAR(%1)").arg(f.length);
    }
}

bool DbfTable::isMemoColumn(int i) const
{
    return isMemoType(column(i).type, m_version);
}

quint32 DbfTable::refresh()
{
    // The count is read again from bytes 4 to 7; a short read keeps the previous count.
    m_file.seek(4);
    const QByteArray b = m_file.read(4);
    if (b.size() == 4)
        m_recordCount = qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(b.constData()));
    // A header count beyond the records actually present (an interrupted
    // writer) must not make us read garbage.
    const qint64 present = (m_file.size() - m_headerLength) / m_recordLength;
    if (present >= 0 && qint64(m_recordCount) > present)
        m_recordCount = quint32(present);
    return m_recordCount;
}

void DbfTable::checkWritable() const
{
    // The order of the checks decides which reason the message gives when several apply.
    if (m_readOnly)
        fail(QStringLiteral("The DBF file %1 is read-only").arg(native(m_path)));
    if (!m_unwritableField.isEmpty())
        fail(QStringLiteral("%1 is a dBase 7 table with the field %2, whose binary layout this program does not write; "
                            "the table is read-only here")
                 .arg(fileName(), m_unwritableField));
    if (!m_codePage->missing().isEmpty())
        fail(QStringLiteral("%1 holds its text in the code page %2, which this program cannot convert here; the "
                            "table is read-only here")
                 .arg(fileName(), m_codePage->missing()));
    if (!m_narrowField.isEmpty())
        fail(QStringLiteral("%1 is damaged: its field %2, too narrow for the values it holds; the table is "
                            "read-only here, as a write would cut them")
                 .arg(fileName(), m_narrowField));
    if (!m_indexFile.isEmpty())
        fail(QStringLiteral("%1 has the index file %2, which this program cannot keep up to date; "
                            "the table is read-only here so that the index stays valid")
                 .arg(fileName(), QFileInfo(m_indexFile).fileName()));
}

void DbfTable::writeHeaderCount()
{
    const QDate today = QDate::currentDate();
    // Date (bytes 1 to 3) and count (bytes 4 to 7) are adjacent, so a single 7-byte write at
    // offset 1 updates both.
    uchar h[7];
    h[0] = uchar(std::clamp(today.year() - 1900, 0, 255));
    h[1] = uchar(today.month());
    h[2] = uchar(today.day());
    qToLittleEndian<quint32>(m_recordCount, h + 3);
    // writeAt returns a nonzero error code on failure, which failWrite reports.
    if (const int error = writeAt(m_file, 1, QByteArrayView(reinterpret_cast<const char *>(h), 7)))
        failWrite(QStringLiteral("Cannot write the header of %1").arg(native(m_path)), error);
}

void DbfTable::create(const QString &path, Format format, const QList<FieldSpec> &fields)
{
    const QFileInfo fi(path);
    // A column count above 255 is refused.
    if (fields.isEmpty())
        throw EDatabaseError(QStringLiteral("A DBF table needs at least one column"));
    if (fields.size() > 255)
        throw EDatabaseError(QStringLiteral("A DBF table holds at most 255 columns"));

    bool hasMemo = false;
    // Starts at 1 for the deletion flag; the total must fit the header's 16-bit record length.
    int recordLength = 1;
    for (const FieldSpec &s : fields) {
        // Memo types are tested as in a version 0x30 table for Visual FoxPro and as 0x03
        // otherwise.
        if (isMemoType(s.type, format == Format::VisualFoxPro ? 0x30 : 0x03))
            hasMemo = true;
        recordLength += s.length;
    }
    if (recordLength > 65535)
        throw EDatabaseError(
            QStringLiteral("The columns of table %1 need %2 bytes per record; a DBF record holds at most 65535")
                .arg(fi.completeBaseName())
                .arg(recordLength));

    const bool vfp = format == Format::VisualFoxPro;
    QByteArray header = newHeader(format, fields, hasMemo, recordLength);

    // FoxPro 2 and Visual FoxPro use .fpt, the dBase formats .dbt.
    const QString memoPath = fi.dir().filePath(
        fi.completeBaseName() + (format == Format::FoxPro2 || vfp ? QStringLiteral(".fpt") : QStringLiteral(".dbt")));
    // An existing memo file of that name is refused rather than reused, so a new table never
    // points into another's memo blocks.
    if (hasMemo && QFileInfo::exists(memoPath))
        throw EDatabaseError(QStringLiteral("Cannot create table %1: the memo file %2 already exists")
                                 .arg(fi.completeBaseName(), native(memoPath)));
    QFile f(path);
    // NewOnly fails if the path exists, so an existing table is never overwritten.
    if (!f.open(QIODevice::NewOnly | QIODevice::WriteOnly))
        throw EInOutError(QStringLiteral("Cannot create the DBF file %1: %2").arg(native(path), f.errorString()));
    // 0x1A marks the end of the file after the header.
    header.append('\x1A');
    // A short write or failed flush removes the partial file before throwing.
    if (f.write(header) != header.size() || !f.flush()) {
        const QString err = f.errorString();
        f.close();
        QFile::remove(path);
        throw EInOutError(QStringLiteral("Cannot write the DBF file %1: %2").arg(native(path), err));
    }
    f.close();
    if (hasMemo) {
        try {
            // FoxPro 2 and Visual FoxPro both get a FoxPro memo file.
            MemoFile::create(memoPath,
                             format == Format::DBase3       ? MemoKind::DBase3
                                 : format == Format::DBase4 ? MemoKind::DBase4
                                                            : MemoKind::FoxPro,
                             fi.completeBaseName());
        } catch (...) {
            // A failed memo file removes the table as well, so no table is left without its memo
            // file; the original exception is rethrown.
            QFile::remove(path);
            throw;
        }
    }
}

}
