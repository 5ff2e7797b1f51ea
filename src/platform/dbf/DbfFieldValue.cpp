#include "platform/dbf/DbfFieldValue.h"

#include "platform/Exceptions.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QtEndian>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace dbf::detail {

namespace {

bool isControl(char16_t c)
{
    return c < 0x20 && c != '\t' && c != '\r' && c != '\n' && c != '\f';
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

}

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

// A real as the fewest digits that read back as the same double (0.1, not
// 0.10000000000000001): the digits it was written with, when it had at most 15.
QString valueText(const QVariant &v)
{
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    return v.toString();
}

QByteArray shortestNumeral(double d)
{
    // Enough for the longest: 309 whole digits, or 0. and 1074 fraction digits.
    char buf[1100];
    const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
    if (r.ec != std::errc())
        return QByteArray::number(d, 'f', 17);
    return QByteArray(buf, r.ptr - buf);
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

QString FieldWriter::fileName() const
{
    return QFileInfo(path).fileName();
}

void FieldWriter::fail(const QString &message) const
{
    throw EDatabaseError(message);
}

void FieldWriter::notA(const QString &what) const
{
    fail(QStringLiteral("'%1' is not %2 for column %3 of %4").arg(valueText(v), what, f.name, fileName()));
}

void FieldWriter::blank() const
{
    memset(p, ' ', size_t(f.length));
}

void FieldWriter::put(const QByteArray &bytes) const
{
    if (bytes.size() > f.length)
        fail(QStringLiteral("The value for column %1 of %2 takes %3 bytes; the column holds %4")
                 .arg(f.name, fileName())
                 .arg(bytes.size())
                 .arg(f.length));
    memcpy(p, bytes.constData(), size_t(bytes.size()));
}

void FieldWriter::putNumber(double d, qlonglong n, bool isInt) const
{
    // A real goes in as its shortest numeral, then to the field's decimals
    // digit by digit: the binary fraction's own digits (1234567.1 is
    // 1234567.10000000009...) are none of the value's.
    QByteArray text;
    fixedDecimals(isInt ? QByteArray::number(n) : shortestNumeral(d), f.decimals, &text);
    // A negative number rounded to zero is zero, as a numeral gives it.
    if (text.startsWith('-') && text.count('0') + text.count('.') == text.size() - 1)
        text.remove(0, 1);
    putText(text);
}

// A plain decimal numeral (sign, digits, point) with the field's decimals,
// rounded half away from zero digit by digit: a double holds only 15-17
// digits, and a 64-bit integer fewer than a field of width 20.
bool FieldWriter::fixedDecimals(const QByteArray &numeral, int decimals, QByteArray *out)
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

void FieldWriter::putText(const QByteArray &text) const
{
    if (text.size() > f.length)
        fail(QStringLiteral("The number %1 does not fit column %2 of %3 (width %4, %5 decimals)")
                 .arg(valueText(v), f.name, fileName())
                 .arg(f.length)
                 .arg(f.decimals));
    put(text.rightJustified(f.length, ' '));
}

// C: the value's bytes in the table's code page, padded with blanks.
void FieldWriter::characters(const QByteArray &bytes) const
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
void FieldWriter::number() const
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
void FieldWriter::date() const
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
void FieldWriter::logical() const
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
void FieldWriter::integer() const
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
void FieldWriter::binaryNumber(bool isDouble) const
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
        // Ten-thousandths of the real's shortest numeral, digit by digit.
        QByteArray units;
        fixedDecimals(shortestNumeral(d), 4, &units);
        bool fits = false;
        const qlonglong n = units.remove(units.indexOf('.'), 1).toLongLong(&fits);
        if (!fits)
            fail(QStringLiteral("The number %1 does not fit the currency column %2 of %3")
                     .arg(valueText(v), f.name, fileName()));
        qToLittleEndian<qint64>(n, reinterpret_cast<uchar *>(p));
    }
}

// T: Julian day and milliseconds since midnight.
void FieldWriter::dateTime() const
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

}
