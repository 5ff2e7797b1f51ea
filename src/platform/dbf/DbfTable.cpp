#include "platform/dbf/DbfTable.h"

#include "platform/Exceptions.h"
#include "platform/dbf/DbfCodePage.h"
#include "platform/dbf/DbfFileIo.h"
#include "platform/dbf/DbfLock.h"
#include "platform/dbf/DbfMemo.h"
#include "platform/dbf/DbfRecordIndex.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <limits>
#include <sys/stat.h>

namespace dbf {

namespace {

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// How long a writer waits for another run's write to end; one record is
// written at a time, so a holder this long is stuck or writes a huge value.
const int kLockWaitMs = 5000;

bool isVfpVersion(quint8 v)
{
    return v == 0x30 || v == 0x31 || v == 0x32;
}
bool isFoxProVersion(quint8 v)
{
    return isVfpVersion(v) || v == 0xF5 || v == 0xFB;
}

bool isMemoType(char type, quint8 version)
{
    switch (type) {
    case 'M':
    case 'G':
    case 'P':
    case 'W': return true;
    case 'B': return !isVfpVersion(version);
    default: return false;
    }
}

// Binary memo types: content is kept as bytes.
bool isBinaryMemoType(char type)
{
    return type == 'G' || type == 'P' || type == 'W' || type == 'B';
}

bool isControl(char16_t c)
{
    return c < 0x20 && c != '\t' && c != '\r' && c != '\n' && c != '\f';
}

// A dBase memo has no text/binary flag: one whose bytes hold control
// characters other than tab, CR, LF and form feed is binary content.
bool looksBinary(const QByteArray &bytes)
{
    return std::any_of(bytes.begin(), bytes.end(), [](char c) { return isControl(uchar(c)); });
}
bool holdsControl(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return isControl(c.unicode()); });
}

QString valueText(const QVariant &v)
{
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 17);
    return v.toString();
}

bool isTextValue(const QVariant &v)
{
    return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray;
}

bool parseDate(const QString &text, QDate *date, QTime *time)
{
    static const QRegularExpression iso(QStringLiteral(
        "^(\\d{4})-?(\\d{2})-?(\\d{2})(?:[T ](\\d{1,2}):(\\d{2})(?::(\\d{2})(?:[.,](\\d{1,3})(\\d*))?)?)?$"));
    const auto m = iso.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!d.isValid())
        return false;
    QTime t(0, 0);
    if (m.capturedLength(4) > 0) {
        QString ms = m.captured(7);
        while (ms.size() < 3 && !ms.isEmpty())
            ms.append(QLatin1Char('0'));
        // Milliseconds are all a time field holds: finer digits would be lost.
        if (m.captured(8).count(QLatin1Char('0')) != m.capturedLength(8))
            return false;
        t = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms.toInt());
        if (!t.isValid())
            return false;
    }
    *date = d;
    if (time)
        *time = t;
    return true;
}

// One field descriptor of the header (32 bytes, 48 in dBase 7); the offset
// and null bit are the caller's to set.
// The name bytes of a field descriptor, up to the first NUL.
QByteArray fieldNameBytes(const uchar *d, bool dbase7)
{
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
    f.length = d[dbase7 ? 33 : 16];
    f.decimals = d[dbase7 ? 34 : 17];
    // Their binary encodings are kept as bytes, and never written.
    if (dbase7 && (f.type == 'I' || f.type == '+' || f.type == 'O' || f.type == '@'))
        f.raw = true;
    if (f.type == 'C' && f.decimals > 0 && !isVfpVersion(version)) {
        // Clipper / FoxPro wide character fields keep the high byte of the width here.
        f.length += f.decimals * 256;
        f.decimals = 0;
    }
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
    default: return isMemoType(f.type, version) && f.length != 4 && f.length < 10;
    }
}

// dBase 7 may name its language driver only in the header, after the first 32 bytes.
const char *dbase7DriverCodec(QFile &file)
{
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
    quint8 version = 0x03;
    switch (format) {
    case Format::DBase3: version = hasMemo ? 0x83 : 0x03; break;
    case Format::DBase4: version = hasMemo ? 0x8B : 0x03; break;
    case Format::FoxPro2: version = hasMemo ? 0xF5 : 0x03; break;
    case Format::VisualFoxPro: version = 0x30; break;
    }
    const bool vfp = format == Format::VisualFoxPro;
    const int headerLength = 32 + 32 * int(fields.size()) + 1 + (vfp ? 263 : 0);

    QByteArray header(headerLength, '\0');
    auto *h = reinterpret_cast<uchar *>(header.data());
    h[0] = version;
    const QDate today = QDate::currentDate();
    h[1] = uchar(std::clamp(today.year() - 1900, 0, 255));
    h[2] = uchar(today.month());
    h[3] = uchar(today.day());
    qToLittleEndian<quint32>(0, h + 4);
    qToLittleEndian<quint16>(quint16(headerLength), h + 8);
    qToLittleEndian<quint16>(quint16(recordLength), h + 10);
    h[28] = (vfp && hasMemo) ? 0x02 : 0x00;
    h[29] = 0x03; // Windows ANSI (cp1252)
    int offset = 1;
    for (int i = 0; i < fields.size(); ++i) {
        const FieldSpec &s = fields[i];
        uchar *d = h + 32 + 32 * i;
        const QByteArray name = s.name.toLatin1().toUpper();
        memcpy(d, name.constData(), size_t(std::min<qsizetype>(name.size(), 10)));
        d[11] = uchar(s.type);
        if (format != Format::DBase3 && format != Format::DBase4)
            qToLittleEndian<quint32>(quint32(offset), d + 12);
        if (s.type == 'C' && s.length > 255) {
            d[16] = uchar(s.length & 0xFF);
            d[17] = uchar(s.length >> 8);
        } else {
            d[16] = uchar(s.length);
            d[17] = uchar(s.decimals);
        }
        if (vfp && isMemoType(s.type, 0x30) && s.type != 'M')
            d[18] = 0x04; // binary: no code page translation
        offset += s.length;
    }
    h[32 + 32 * fields.size()] = 0x0D;
    return header;
}

// A double gives back every numeral of up to 15 significant digits.
const int kDoubleDigits = 15;

// Digits of a plain numeral (sign, digits, point) that a double must hold:
// from the first that is not zero to the last of the whole part or the last
// fraction digit that is not zero; -1 for any other form (an exponent).
int significantDigits(QByteArrayView numeral)
{
    int count = 0, first = -1, last = -1;
    bool point = false;
    for (qsizetype i = 0; i < numeral.size(); ++i) {
        const char c = numeral[i];
        if (c >= '0' && c <= '9') {
            if (c != '0' || !point)
                last = count;
            if (c != '0' && first < 0)
                first = count;
            ++count;
        } else if (c == '.' && !point) {
            point = true;
        } else if (!(i == 0 && (c == '-' || c == '+'))) {
            return -1;
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

// N, F: a whole number, else a double, else the text as it stands; blanks
// and overflow stars are NULL. A numeral a double cannot hold digit for digit
// comes as its text (a decimal point for a comma), so a write of it gives
// the same digits back.
QVariant numberValue(const QByteArray &raw)
{
    const QByteArrayView t = QByteArrayView(raw).trimmed();
    if (t.isEmpty() || t.count('*') == t.size())
        return QVariant();
    bool ok = false;
    if (!t.contains('.') && !t.contains(',') && !t.contains('e') && !t.contains('E')) {
        const qlonglong n = t.toLongLong(&ok);
        if (ok)
            return n;
    }
    const QByteArray numeral = t.contains(',') ? t.toByteArray().replace(',', '.') : t.toByteArray();
    const double d = numeral.toDouble(&ok);
    if (ok && significantDigits(numeral) > kDoubleDigits)
        return QString::fromLatin1(numeral);
    if (ok)
        return d;
    return QString::fromLatin1(t);
}

// Y: ten-thousandths; as exact decimal text where a double would lose digits.
QVariant currencyValue(qint64 units)
{
    const qint64 limit = 1000000000000000LL; // 15 digits
    if (units > -limit && units < limit)
        return double(units) / 10000.0;
    const quint64 magnitude = units < 0 ? 0 - quint64(units) : quint64(units);
    const QByteArray digits = QByteArray::number(magnitude);
    return QString::fromLatin1((units < 0 ? "-" : "") + digits.left(digits.size() - 4) + '.' + digits.right(4));
}

// D: yyyy-mm-dd; blanks and zeros are NULL, a date that is none its text.
QVariant dateValue(const QByteArray &raw)
{
    const QByteArray t = raw.trimmed();
    if (t.isEmpty() || t.count('0') == t.size())
        return QVariant();
    if (t.size() == 8 && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        // The usual yyyymmdd, read without a date parser per record.
        const char *s = t.constData();
        auto number = [s](int from, int count) {
            int n = 0;
            for (int i = from; i < from + count; ++i)
                n = n * 10 + (s[i] - '0');
            return n;
        };
        if (!QDate(number(0, 4), number(4, 2), number(6, 2)).isValid())
            return QString::fromLatin1(t);
        const char iso[10] = {s[0], s[1], s[2], s[3], '-', s[4], s[5], '-', s[6], s[7]};
        return QString::fromLatin1(iso, 10);
    }
    const QDate d = QDate::fromString(QString::fromLatin1(t), QStringLiteral("yyyyMMdd"));
    if (!d.isValid())
        return QString::fromLatin1(t);
    return d.toString(Qt::ISODate);
}

// L: 1, 0, or NULL for unknown.
QVariant logicalValue(char c)
{
    switch (c) {
    case 'T':
    case 't':
    case 'Y':
    case 'y': return qlonglong(1);
    case 'F':
    case 'f':
    case 'N':
    case 'n': return qlonglong(0);
    default: return QVariant();
    }
}

// The binary number and time fields (I, Y, O, T, Visual FoxPro B) of their
// usual width; false for any other field.
bool binaryFieldValue(const char *p, const FieldDef &f, bool visualFoxPro, QVariant *value)
{
    switch (f.type) {
    case 'I':
        if (f.length == 4) {
            *value = qlonglong(qFromLittleEndian<qint32>(reinterpret_cast<const uchar *>(p)));
            return true;
        }
        break;
    case 'Y':
        if (f.length == 8) {
            *value = currencyValue(qFromLittleEndian<qint64>(reinterpret_cast<const uchar *>(p)));
            return true;
        }
        break;
    case 'O':
        if (f.length == 8) {
            double d;
            memcpy(&d, p, 8);
            *value = qFromLittleEndian(d);
            return true;
        }
        break;
    case 'T':
        if (f.length == 8) {
            const qint32 day = qFromLittleEndian<qint32>(reinterpret_cast<const uchar *>(p));
            const qint32 ms = qFromLittleEndian<qint32>(reinterpret_cast<const uchar *>(p + 4));
            if (day <= 0) {
                *value = QVariant();
                return true;
            }
            const QDateTime dt(QDate::fromJulianDay(day), QTime(0, 0).addMSecs(ms));
            *value = dt.toString(ms % 1000 ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                           : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            return true;
        }
        break;
    default: break;
    }
    if (f.type == 'B' && visualFoxPro && f.length == 8) {
        double d;
        memcpy(&d, p, 8);
        *value = qFromLittleEndian(d);
        return true;
    }
    return false;
}

// Writes one value into its field of a record; a value the field cannot hold
// raises an error naming the column and the file.
struct FieldWriter {
    const FieldDef &f;
    char *p;
    const QVariant &v;
    bool null;
    const QString &path;

    QString fileName() const { return QFileInfo(path).fileName(); }
    [[noreturn]] void fail(const QString &message) const { throw EDatabaseError(message); }
    [[noreturn]] void notA(const QString &what) const
    {
        fail(QStringLiteral("'%1' is not %2 for column %3 of %4").arg(valueText(v), what, f.name, fileName()));
    }
    void blank() const { memset(p, ' ', size_t(f.length)); }
    void put(const QByteArray &bytes) const
    {
        if (bytes.size() > f.length)
            fail(QStringLiteral("The value for column %1 of %2 takes %3 bytes; the column holds %4")
                     .arg(f.name, fileName())
                     .arg(bytes.size())
                     .arg(f.length));
        memcpy(p, bytes.constData(), size_t(bytes.size()));
    }
    void putNumber(double d, qlonglong n, bool isInt) const
    {
        QByteArray text;
        if (isInt)
            fixedDecimals(QByteArray::number(n), f.decimals, &text);
        else if (f.decimals == 0 && std::fabs(d) < 4e18)
            text = QByteArray::number(std::llround(d));
        else
            text = QByteArray::number(d, 'f', f.decimals);
        // A negative number rounded to zero is zero, as a numeral gives it.
        if (text.startsWith('-') && text.count('0') + text.count('.') == text.size() - 1)
            text.remove(0, 1);
        putText(text);
    }
    // A plain decimal numeral (sign, digits, point) with the field's decimals,
    // rounded half away from zero digit by digit: a double holds only 15-17
    // digits, and a 64-bit integer fewer than a field of width 20.
    static bool fixedDecimals(const QByteArray &numeral, int decimals, QByteArray *out)
    {
        static const QRegularExpression plain(QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?$"));
        const auto m = plain.match(QString::fromLatin1(numeral));
        if (!m.hasMatch() || (m.capturedLength(2) == 0 && m.capturedLength(3) == 0))
            return false;
        const QByteArray fraction = m.captured(3).toLatin1();
        QByteArray digits = m.captured(2).toLatin1() + fraction.left(decimals).leftJustified(decimals, '0');
        if (fraction.size() > decimals && fraction[decimals] >= '5') {
            qsizetype i = digits.size() - 1;
            for (; i >= 0 && digits[i] == '9'; --i)
                digits[i] = '0';
            if (i < 0)
                digits.prepend('1');
            else
                ++digits[i];
        }
        if (digits.size() == decimals)
            digits.prepend('0');
        qsizetype zeros = 0;
        while (zeros < digits.size() - decimals - 1 && digits[zeros] == '0')
            ++zeros;
        digits.remove(0, zeros);
        const bool negative = m.captured(1) == QLatin1String("-") && digits.count('0') != digits.size();
        if (decimals > 0)
            digits.insert(digits.size() - decimals, '.');
        *out = negative ? '-' + digits : digits;
        return true;
    }
    void putText(const QByteArray &text) const
    {
        if (text.size() > f.length)
            fail(QStringLiteral("The number %1 does not fit column %2 of %3 (width %4, %5 decimals)")
                     .arg(valueText(v), f.name, fileName())
                     .arg(f.length)
                     .arg(f.decimals));
        put(text.rightJustified(f.length, ' '));
    }

    // C: the value's bytes in the table's code page, padded with blanks.
    void characters(const QByteArray &bytes) const
    {
        if (bytes.size() > f.length)
            fail(QStringLiteral("The value for column %1 of %2 takes %3 bytes in the table's code page; the column "
                                "holds %4")
                     .arg(f.name, fileName())
                     .arg(bytes.size())
                     .arg(f.length));
        blank();
        put(bytes);
    }

    // N, F: digits right-aligned, with the field's decimals.
    void number() const
    {
        blank();
        if (null)
            return;
        if (isTextValue(v)) {
            const QString t = v.toString().trimmed();
            if (t.isEmpty())
                return;
            QByteArray text;
            if (fixedDecimals(t.toLatin1(), f.decimals, &text)) {
                putText(text);
                return;
            }
            bool ok = false;
            const double d = t.toDouble(&ok);
            if (!ok || !std::isfinite(d))
                notA(QStringLiteral("a number"));
            putNumber(d, 0, false);
            return;
        }
        if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::Bool) {
            putNumber(0, v.toLongLong(), true);
            return;
        }
        const double d = v.toDouble();
        if (!std::isfinite(d))
            notA(QStringLiteral("a finite number"));
        putNumber(d, 0, false);
    }

    // D: yyyymmdd.
    void date() const
    {
        blank();
        if (null || (isTextValue(v) && v.toString().trimmed().isEmpty()))
            return;
        QDate d;
        if (!isTextValue(v) || !parseDate(v.toString(), &d, nullptr))
            notA(QStringLiteral("a date (yyyy-mm-dd)"));
        if (d.year() < 1 || d.year() > 9999)
            notA(QStringLiteral("a date between the years 1 and 9999"));
        put(d.toString(QStringLiteral("yyyyMMdd")).toLatin1());
    }

    // L: T, F or ? (unknown).
    void logical() const
    {
        char c = '?';
        if (!null) {
            if (isTextValue(v)) {
                const QString t = v.toString().trimmed().toLower();
                if (t.isEmpty())
                    c = '?';
                else if (t == QLatin1String("t") || t == QLatin1String("y") || t == QLatin1String("1")
                         || t == QLatin1String("true") || t == QLatin1String("yes") || t == QLatin1String(".t."))
                    c = 'T';
                else if (t == QLatin1String("f") || t == QLatin1String("n") || t == QLatin1String("0")
                         || t == QLatin1String("false") || t == QLatin1String("no") || t == QLatin1String(".f."))
                    c = 'F';
                else
                    notA(QStringLiteral("a logical value (true/false)"));
            } else {
                c = v.toDouble() != 0 ? 'T' : 'F';
            }
        }
        *p = c;
    }

    // I: a 32-bit little-endian integer.
    void integer() const
    {
        qlonglong n = 0;
        if (!null) {
            bool ok = true;
            if (isTextValue(v)) {
                const QString t = v.toString().trimmed();
                n = t.isEmpty() ? 0 : t.toLongLong(&ok);
            } else if (v.typeId() == QMetaType::Double) {
                const double d = v.toDouble();
                ok = std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 4e9;
                n = qlonglong(d);
            } else {
                n = v.toLongLong();
            }
            if (!ok)
                notA(QStringLiteral("a whole number"));
            if (n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max())
                fail(QStringLiteral("The number %1 does not fit the integer column %2 of %3")
                         .arg(n)
                         .arg(f.name, fileName()));
        }
        qToLittleEndian<qint32>(qint32(n), reinterpret_cast<uchar *>(p));
    }

    // O and Visual FoxPro B: a little-endian double; Y: currency, a 64-bit
    // integer of ten-thousandths.
    void binaryNumber(bool isDouble) const
    {
        double d = 0;
        if (!null) {
            bool ok = true;
            // Currency from text or a whole number: its ten-thousandths exactly.
            QByteArray units;
            if (!isDouble
                && (isTextValue(v) ? fixedDecimals(v.toString().trimmed().toLatin1(), 4, &units)
                                   : v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)) {
                if (units.isEmpty())
                    fixedDecimals(QByteArray::number(v.toLongLong()), 4, &units);
                const qlonglong n = units.remove(units.indexOf('.'), 1).toLongLong(&ok);
                if (!ok)
                    fail(QStringLiteral("The number %1 does not fit the currency column %2 of %3")
                             .arg(valueText(v), f.name, fileName()));
                qToLittleEndian<qint64>(n, reinterpret_cast<uchar *>(p));
                return;
            }
            if (isTextValue(v)) {
                const QString t = v.toString().trimmed();
                d = t.isEmpty() ? 0 : t.toDouble(&ok);
            } else {
                d = v.toDouble();
            }
            if (!ok || !std::isfinite(d))
                notA(QStringLiteral("a number"));
        }
        if (isDouble) {
            qToLittleEndian<double>(d, p);
        } else {
            const double scaled = std::round(d * 10000.0);
            if (std::fabs(scaled) > 9.2e18)
                fail(QStringLiteral("The number %1 does not fit the currency column %2 of %3")
                         .arg(valueText(v), f.name, fileName()));
            qToLittleEndian<qint64>(qint64(scaled), reinterpret_cast<uchar *>(p));
        }
    }

    // T: Julian day and milliseconds since midnight.
    void dateTime() const
    {
        qint32 day = 0, ms = 0;
        if (!null && !(isTextValue(v) && v.toString().trimmed().isEmpty())) {
            QDate d;
            QTime t;
            if (!isTextValue(v) || !parseDate(v.toString(), &d, &t))
                notA(QStringLiteral("a date and time (yyyy-mm-dd hh:mm:ss)"));
            day = qint32(d.toJulianDay());
            ms = t.msecsSinceStartOfDay();
        }
        qToLittleEndian<qint32>(day, reinterpret_cast<uchar *>(p));
        qToLittleEndian<qint32>(ms, reinterpret_cast<uchar *>(p + 4));
    }
};

}

Format formatFromOption(const QString &option)
{
    QString f = option.trimmed().toLower();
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
    return QString();
}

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

std::unique_ptr<DbfTable> DbfTable::open(const QString &path)
{
    std::unique_ptr<DbfTable> t(new DbfTable());
    t->m_path = path;
    t->m_file.setFileName(path);
    // Unbuffered: a write the disk refuses fails at once, and no refused bytes
    // linger in a buffer to land in the file at some later write.
    if (!t->m_file.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        if (!t->m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            throw EInOutError(
                QStringLiteral("Cannot open the DBF file %1: %2").arg(native(path), t->m_file.errorString()));
        t->m_readOnly = true;
    }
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
    if (m_headerLength < 33 || m_recordLength < 1)
        fail(QStringLiteral("%1 is not a DBF file: its header is damaged").arg(native(m_path)));

    // dBase 7: a 32-byte language driver name follows the header, and field
    // descriptors are 48 bytes with 32-byte names.
    const int descStart = m_dbase7 ? 68 : 32;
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
    for (qsizetype pos = 0; pos + descSize <= desc.size() && uchar(desc[pos]) != 0x0D; pos += descSize) {
        FieldDef f = fieldDescriptor(reinterpret_cast<const uchar *>(desc.constData() + pos), m_version, m_dbase7);
        if (isVfpVersion(m_version) && f.type == 'I' && f.length == 4 && (f.flags & 0x0C) == 0x0C)
            f.descriptor = descStart + pos;
        if (f.raw && m_unwritableField.isEmpty())
            m_unwritableField = f.name + QStringLiteral(" (") + QLatin1Char(f.type) + QLatin1Char(')');
        if (m_narrowField.isEmpty() && tooNarrow(f, m_version))
            m_narrowField =
                QStringLiteral("%1 (%2) is %3 bytes wide").arg(f.name, QString(QLatin1Char(f.type))).arg(f.length);
        f.offset = offset;
        offset += f.length;
        f.system = (f.flags & 0x01) || f.type == '0';
        if (f.system) {
            if (f.name.compare(QLatin1String("_NullFlags"), Qt::CaseInsensitive) == 0)
                m_nullFlagsField = int(m_fields.size());
        } else if (isVfpVersion(m_version)) {
            if (f.type == 'V' || f.type == 'Q')
                ++nullBit; // their length bit comes first
            if (f.flags & 0x02)
                f.nullBit = nullBit++;
        }
        if (!f.system)
            m_columns.append(int(m_fields.size()));
        m_fields.append(f);
    }
    if (offset > m_recordLength)
        fail(QStringLiteral("%1 is damaged: its fields are wider than its records").arg(native(m_path)));

    const char *codec = codePageOfDriver(m_languageDriver);
    if (!codec && m_dbase7 && m_languageDriver == 0)
        codec = dbase7DriverCodec(m_file);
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
    if (m_writeDepth > 0 && !m_memoLock)
        m_memoLock = m_memo->lock(kLockWaitMs, busyMessage());
    return *m_memo;
}

void DbfTable::setValueLimit(qint64 bytes)
{
    m_valueLimit = bytes;
    if (m_memo)
        m_memo->setValueLimit(bytes);
}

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
        checkRecordCount();
    } catch (...) {
        endWrite();
        throw;
    }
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

QString DbfTable::declaredType(int i) const
{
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
    case 'M': return QStringLiteral("MEMO");
    case 'G': return QStringLiteral("GENERAL");
    case 'P':
    case 'W': return QStringLiteral("BLOB");
    case 'B': return isVisualFoxPro() ? QStringLiteral("DOUBLE") : QStringLiteral("BLOB");
    case 'O': return QStringLiteral("DOUBLE");
    case 'I': return QStringLiteral("INTEGER");
    case 'Y': return QStringLiteral("CURRENCY");
    default: return QStringLiteral("CHAR(%1)").arg(f.length);
    }
}

bool DbfTable::isMemoColumn(int i) const
{
    return isMemoType(column(i).type, m_version);
}

quint32 DbfTable::refresh()
{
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
        // FoxPro says text or bytes in each block; dBase memos by their bytes,
        // the rule prepareMemo writes by.
        if (binary || isBinaryMemoType(f.type) || (f.flags & 0x04)
            || (m.kind() != MemoKind::FoxPro && looksBinary(data)))
            return data;
        if (data.startsWith("\xEF\xBB\xBF")) {
            // Text written with a UTF-8 byte-order mark is stored as those bytes;
            // the mark says how to read it back (mark kept).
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
    // A field type we do not know: show its bytes as they are.
    return QString::fromLatin1(raw).trimmed();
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
    } else if (text.startsWith(QChar(0xFEFF)) || (memo().kind() != MemoKind::FoxPro && holdsControl(text))) {
        // Read back by the byte-order mark, or (dBase, no text flag) as bytes
        // for its control characters: either way its UTF-8 bytes come back.
        m.data = text.toUtf8();
    } else {
        m.data = encode(text, f);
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

DbfTable::FileStamp DbfTable::stamp() const
{
    struct stat st;
    if (fstat(m_file.handle(), &st) != 0)
        return FileStamp();
    return {qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
            qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec, quint64(st.st_ino)};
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

void DbfTable::checkWritable() const
{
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
    uchar h[7];
    h[0] = uchar(std::clamp(today.year() - 1900, 0, 255));
    h[1] = uchar(today.month());
    h[2] = uchar(today.day());
    qToLittleEndian<quint32>(m_recordCount, h + 3);
    if (const int error = writeAt(m_file, 1, QByteArrayView(reinterpret_cast<const char *>(h), 7)))
        failWrite(QStringLiteral("Cannot write the header of %1").arg(native(m_path)), error);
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

void DbfTable::removeFiles()
{
    checkWritable();
    // A memo file beside a table without memo fields is not the table's.
    const QString memoFile = hasMemoFields() ? memoPath() : QString();
    m_memo.reset();
    m_file.close();
    if (!QFile::remove(m_path))
        throw EInOutError(QStringLiteral("Cannot delete %1").arg(native(m_path)));
    if (!memoFile.isEmpty() && !QFile::remove(memoFile))
        throw EInOutError(QStringLiteral("Cannot delete %1").arg(native(memoFile)));
}

void DbfTable::create(const QString &path, Format format, const QList<FieldSpec> &fields)
{
    const QFileInfo fi(path);
    if (fields.isEmpty())
        throw EDatabaseError(QStringLiteral("A DBF table needs at least one column"));
    if (fields.size() > 255)
        throw EDatabaseError(QStringLiteral("A DBF table holds at most 255 columns"));

    bool hasMemo = false;
    int recordLength = 1;
    for (const FieldSpec &s : fields) {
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

    const QString memoPath = fi.dir().filePath(
        fi.completeBaseName() + (format == Format::FoxPro2 || vfp ? QStringLiteral(".fpt") : QStringLiteral(".dbt")));
    if (hasMemo && QFileInfo::exists(memoPath))
        throw EDatabaseError(QStringLiteral("Cannot create table %1: the memo file %2 already exists")
                                 .arg(fi.completeBaseName(), native(memoPath)));
    QFile f(path);
    if (!f.open(QIODevice::NewOnly | QIODevice::WriteOnly))
        throw EInOutError(QStringLiteral("Cannot create the DBF file %1: %2").arg(native(path), f.errorString()));
    header.append('\x1A');
    if (f.write(header) != header.size() || !f.flush()) {
        const QString err = f.errorString();
        f.close();
        QFile::remove(path);
        throw EInOutError(QStringLiteral("Cannot write the DBF file %1: %2").arg(native(path), err));
    }
    f.close();
    if (hasMemo) {
        try {
            MemoFile::create(memoPath,
                             format == Format::DBase3       ? MemoKind::DBase3
                                 : format == Format::DBase4 ? MemoKind::DBase4
                                                            : MemoKind::FoxPro,
                             fi.completeBaseName());
        } catch (...) {
            QFile::remove(path);
            throw;
        }
    }
}
}
