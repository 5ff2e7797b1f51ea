#include "platform/dac/UniQuery.h"
#include "platform/dac/DacFailure.h"
#include "platform/dac/DacInternal.h"
#include "platform/dac/DacOdbcStatement.h"

#include <QFile>
#include <cerrno>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <QStringDecoder>

#include <libpq-fe.h>
#include <mysql.h>

namespace {

// The value type Qt's MySQL driver gives a column, so streamed rows read the same.
QMetaType mysqlValueType(const MYSQL_FIELD &f)
{
    const bool isUnsigned = f.flags & UNSIGNED_FLAG;
    switch (f.type) {
    case MYSQL_TYPE_TINY: return QMetaType(isUnsigned ? QMetaType::UChar : QMetaType::Char);
    case MYSQL_TYPE_SHORT: return QMetaType(isUnsigned ? QMetaType::UShort : QMetaType::Short);
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24: return QMetaType(isUnsigned ? QMetaType::UInt : QMetaType::Int);
    case MYSQL_TYPE_YEAR: return QMetaType(QMetaType::Int);
    case MYSQL_TYPE_LONGLONG: return QMetaType(isUnsigned ? QMetaType::ULongLong : QMetaType::LongLong);
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL: return QMetaType(QMetaType::Double);
    case MYSQL_TYPE_DATE: return QMetaType(QMetaType::QDate);
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP: return QMetaType(QMetaType::QDateTime);
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_GEOMETRY:
    case MYSQL_TYPE_JSON: return QMetaType((f.flags & BINARY_FLAG) ? QMetaType::QByteArray : QMetaType::QString);
    default: return QMetaType(QMetaType::QString); // TIME (may pass 24 hours), BIT, ENUM, SET
    }
}

QVariant mysqlValue(QMetaType type, const char *raw, unsigned long length)
{
    if (!raw)
        return QVariant();
    if (type.id() == QMetaType::QByteArray)
        return QByteArray(raw, qsizetype(length));
    if (type.id() == QMetaType::QString) {
        // A leading UTF-8 byte-order mark stays part of the text.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        return QString(decoder.decode(QByteArrayView(raw, qsizetype(length))));
    }
    QString val = QString::fromUtf8(raw, qsizetype(length));
    switch (type.id()) {
    case QMetaType::LongLong: return QVariant(val.toLongLong());
    case QMetaType::ULongLong: return QVariant(val.toULongLong());
    case QMetaType::Char:
    case QMetaType::Short:
    case QMetaType::Int: return QVariant(val.toInt());
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt: return QVariant(val.toUInt());
    case QMetaType::Double: return QVariant(val); // exact digits (high precision)
    case QMetaType::QDate: return QVariant(QDate::fromString(val, Qt::ISODate));
    case QMetaType::QDateTime:
        if (val.isEmpty())
            return QVariant(QDateTime());
        if (val.size() == 14) // yyyyMMddhhmmss
            val.insert(4, u'-').insert(7, u'-').insert(10, u'T').insert(13, u':').insert(16, u':');
        return QVariant(QDateTime::fromString(val, Qt::ISODate));
    default: return QVariant(val);
    }
}

// The value type Qt's PostgreSQL driver gives a column of this type oid.
QMetaType pgValueType(Oid oid)
{
    switch (oid) {
    case 16: return QMetaType(QMetaType::Bool);
    case 20: return QMetaType(QMetaType::LongLong);
    case 21: case 23: case 24: case 28: case 29: return QMetaType(QMetaType::Int); // oid (26) arrives as text
    case 700: case 701: case 1700: return QMetaType(QMetaType::Double);
    case 702: case 703: case 1082: return QMetaType(QMetaType::QDate);
    case 1083: case 1266: return QMetaType(QMetaType::QTime);
    case 1114: case 1184: return QMetaType(QMetaType::QDateTime);
    case 17: return QMetaType(QMetaType::QByteArray);
    default: return QMetaType(QMetaType::QString);
    }
}

int hexNibble(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// bytea as text ("\x..." hex, or the escape form the Qt driver asks the
// server for) decoded straight into one array of its final size.
QByteArray pgBytes(const char *raw, qsizetype length)
{
    if (length >= 2 && raw[0] == '\\' && raw[1] == 'x') {
        QByteArray out((length - 2) / 2, Qt::Uninitialized);
        char *dst = out.data();
        qsizetype n = 0;
        for (qsizetype i = 2; i + 1 < length; i += 2) {
            const int hi = hexNibble(raw[i]), lo = hexNibble(raw[i + 1]);
            if (hi < 0 || lo < 0)
                break;
            dst[n++] = char(hi << 4 | lo);
        }
        out.truncate(n);
        return out;
    }
    qsizetype size = 0;
    for (qsizetype i = 0; i < length; ++size) {
        if (raw[i] != '\\')
            ++i;
        else if (i + 3 < length && raw[i + 1] >= '0' && raw[i + 1] <= '3')
            i += 4;
        else
            i += 2;
    }
    QByteArray out(size, Qt::Uninitialized);
    char *dst = out.data();
    qsizetype n = 0;
    for (qsizetype i = 0; i < length && n < size;) {
        if (raw[i] != '\\') {
            dst[n++] = raw[i++];
        } else if (i + 3 < length && raw[i + 1] >= '0' && raw[i + 1] <= '3') {
            dst[n++] = char((raw[i + 1] - '0') << 6 | (raw[i + 2] - '0') << 3 | (raw[i + 3] - '0'));
            i += 4;
        } else {
            dst[n++] = i + 1 < length ? raw[i + 1] : '\\';
            i += 2;
        }
    }
    return out;
}

// Types whose binary form gives the driver's value without conversions.
bool pgBinaryReadable(Oid oid)
{
    switch (oid) {
    case 16: case 17: case 18: case 19: case 20: case 21: case 23: case 25: case 114: case 705: case 1042: case 1043:
        return true;
    default:
        return false;
    }
}

quint64 pgBigEndian(const char *raw, int size)
{
    quint64 v = 0;
    for (int i = 0; i < size; ++i)
        v = v << 8 | quint8(raw[i]);
    return v;
}

// The value Qt's PostgreSQL driver gives (numbers of high precision as text),
// except that a text keeps a leading byte-order mark.
QVariant pgValue(Oid oid, const char *raw, qsizetype length, bool binary)
{
    const QMetaType type = pgValueType(oid);
    if (binary) {
        switch (oid) {
        case 16: return QVariant(length > 0 && raw[0] != 0);
        case 17: return QVariant(QByteArray(raw, length));
        case 20: {
            const qint64 v = qint64(pgBigEndian(raw, 8));
            return v < 0 ? QVariant(qlonglong(v)) : QVariant(qulonglong(v));
        }
        case 21: return QVariant(int(qint16(pgBigEndian(raw, 2))));
        case 23: return QVariant(int(qint32(pgBigEndian(raw, 4))));
        default: break; // text kinds: the same bytes as their text form
        }
    }
    switch (type.id()) {
    case QMetaType::Bool: return QVariant(raw[0] == 't');
    case QMetaType::QString: {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        return QString(decoder.decode(QByteArrayView(raw, length)));
    }
    case QMetaType::LongLong: {
        const QByteArray v = QByteArray::fromRawData(raw, length);
        return raw[0] == '-' ? QVariant(v.toLongLong()) : QVariant(v.toULongLong());
    }
    case QMetaType::Int: return QVariant(atoi(raw));
    case QMetaType::Double: {
        if (oid == 1700)
            return QVariant(QString::fromLatin1(raw, length));
        bool ok = false;
        double d = QByteArray::fromRawData(raw, length).toDouble(&ok);
        if (!ok) {
            if (qstricmp(raw, "NaN") == 0) d = qQNaN();
            else if (qstricmp(raw, "Infinity") == 0) d = qInf();
            else if (qstricmp(raw, "-Infinity") == 0) d = -qInf();
            else return QVariant();
        }
        return QVariant(d);
    }
    case QMetaType::QDate: return QVariant(QDate::fromString(QString::fromLatin1(raw, length), Qt::ISODate));
    case QMetaType::QTime: return QVariant(QTime::fromString(QString::fromLatin1(raw, length), Qt::ISODate));
    case QMetaType::QDateTime: {
        const QString text = QString::fromLatin1(raw, length);
        const QStringView time = QStringView(text).mid(11);
        if (time.contains(u'-') || time.contains(u'+') || time.endsWith(u'Z'))
            return QVariant(QDateTime::fromString(text, Qt::ISODate));
        return QVariant(QDateTime::fromString(text + u'Z', Qt::ISODate));
    }
    case QMetaType::QByteArray: return QVariant(pgBytes(raw, length));
    default: return QVariant();
    }
}

} // namespace

// Qt's stateless UTF-16 decoder neither flags an odd trailing byte nor a
// lone surrogate (it substitutes), so the bytes are checked here.
bool IsValidUtf16(QByteArrayView body, bool littleEndian)
{
    if (body.size() % 2 != 0)
        return false;
    bool wantLow = false;
    for (qsizetype i = 0; i < body.size(); i += 2) {
        const uchar a = uchar(body[i]), b = uchar(body[i + 1]);
        const char16_t unit = littleEndian ? char16_t(a | (b << 8)) : char16_t((a << 8) | b);
        const bool high = unit >= 0xD800 && unit <= 0xDBFF, low = unit >= 0xDC00 && unit <= 0xDFFF;
        if (wantLow != low)
            return false;
        wantLow = high;
    }
    return !wantLow;
}

// ---- TUniField ------------------------------------------------------------------

TUniField::TUniField(QString name, TFieldType type, int index) : m_name(std::move(name)), m_type(type), m_index(index)
{
}

QString TUniField::AsString() const
{
    if (m_value.isNull())
        return QString();
    switch (m_value.typeId()) {
    case QMetaType::QByteArray: {
        const QByteArray bytes = m_value.toByteArray();
        return IsTextBlobFieldType(m_type) || IsStringFieldType(m_type) ? QString::fromUtf8(bytes)
                                                                         : QString::fromLatin1(bytes);
    }
    case QMetaType::Bool: return m_value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDateTime: return m_value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case QMetaType::QDate: return m_value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime: return m_value.toTime().toString(QStringLiteral("hh:mm:ss"));
    default: return m_value.toString();
    }
}

int TUniField::AsInteger() const
{
    return int(AsLargeInt());
}

qint64 TUniField::AsLargeInt() const
{
    if (m_value.isNull())
        return 0;
    bool ok = false;
    qint64 v = m_value.toLongLong(&ok);
    if (ok)
        return v;
    const QString text = AsString().trimmed();
    v = text.toLongLong(&ok);
    if (ok)
        return v;
    const double d = text.toDouble(&ok);
    if (ok)
        return qint64(d);
    if (m_value.typeId() == QMetaType::Bool)
        return m_value.toBool() ? 1 : 0;
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

double TUniField::AsFloat() const
{
    if (m_value.isNull())
        return 0;
    bool ok = false;
    const double d = m_value.toDouble(&ok);
    if (ok)
        return d;
    const QString text = AsString().trimmed();
    const double e = text.toDouble(&ok);
    if (ok)
        return e;
    throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
}

bool TUniField::AsBoolean() const
{
    if (m_value.isNull())
        return false;
    if (m_value.typeId() == QMetaType::Bool)
        return m_value.toBool();
    const QString text = AsString().trimmed();
    if (text.compare(u"true", Qt::CaseInsensitive) == 0 || text.compare(u"t", Qt::CaseInsensitive) == 0
        || text.compare(u"yes", Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(u"false", Qt::CaseInsensitive) == 0 || text.compare(u"f", Qt::CaseInsensitive) == 0
        || text.compare(u"no", Qt::CaseInsensitive) == 0 || text.isEmpty())
        return false;
    bool ok = false;
    const double d = text.toDouble(&ok);
    if (ok)
        return d != 0;
    throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(text));
}

QDateTime TUniField::AsDateTime() const
{
    if (m_value.isNull())
        return QDateTime();
    switch (m_value.typeId()) {
    case QMetaType::QDateTime: return m_value.toDateTime();
    case QMetaType::QDate: return QDateTime(m_value.toDate(), QTime(0, 0));
    case QMetaType::QTime: return QDateTime(QDate(1899, 12, 30), m_value.toTime());
    default: break;
    }
    const QString text = AsString().trimmed();
    QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(QString(text).replace(u' ', u'T'), Qt::ISODateWithMs);
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(text, Qt::ISODate);
        if (d.isValid())
            dt = QDateTime(d, QTime(0, 0));
    }
    if (!dt.isValid()) {
        const QTime t = QTime::fromString(text, Qt::ISODateWithMs);
        if (t.isValid())
            dt = QDateTime(QDate(1899, 12, 30), t);
    }
    if (!dt.isValid())
        throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(text));
    return dt;
}

QByteArray TUniField::AsBytes() const
{
    if (m_value.isNull())
        return QByteArray();
    if (m_value.typeId() == QMetaType::QByteArray)
        return m_value.toByteArray();
    return AsString().toUtf8();
}

qint64 TUniField::DataSize() const
{
    if (m_value.isNull())
        return 0;
    if (m_value.typeId() == QMetaType::QByteArray)
        return m_value.toByteArray().size();
    return AsBytes().size();
}

void TUniField::SaveToFile(const QString &fileName) const
{
    QFile file(fileName);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        const int openErrno = errno;
        dac::RaiseFileError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()), openErrno);
    }
    const QByteArray bytes = AsBytes();
    errno = 0;
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        // The system's reason decides whether any later file can be written.
        const int writeErrno = errno;
        const QString error = file.errorString();
        file.close();
        dac::RaiseFileError(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, error), writeErrno);
    }
    file.close();
}

// ---- TUniFields -----------------------------------------------------------------

TUniField *TUniFields::FindField(const QString &name) const
{
    for (const auto &f : m_fields)
        if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

TUniField &TUniFields::FieldByName(const QString &name) const
{
    if (TUniField *f = FindField(name))
        return *f;
    throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(name));
}

QStringList TUniFields::Names() const
{
    QStringList names;
    for (const auto &f : m_fields)
        names << f->FieldName();
    return names;
}

TUniField &TUniFields::add(const QString &name, TFieldType type)
{
    m_fields.push_back(std::make_unique<TUniField>(name, type, int(m_fields.size())));
    return *m_fields.back();
}

// ---- TUniParam ------------------------------------------------------------------

void TUniParam::SetValue(const QVariant &value)
{
    m_value = value;
    m_rawText = false;
    if (m_type != ftUnknown)
        return;
    switch (value.typeId()) {
    case QMetaType::QString: m_type = ftString; break;
    case QMetaType::Int: m_type = ftInteger; break;
    case QMetaType::LongLong: m_type = ftLargeint; break;
    case QMetaType::Double: m_type = ftFloat; break;
    case QMetaType::Bool: m_type = ftBoolean; break;
    case QMetaType::QDate: m_type = ftDate; break;
    case QMetaType::QTime: m_type = ftTime; break;
    case QMetaType::QDateTime: m_type = ftDateTime; break;
    case QMetaType::QByteArray: m_type = ftBlob; break;
    default: break;
    }
}

void TUniParam::SetAsString(const QString &value) { m_type = ftString; m_rawText = false; m_value = value; }
void TUniParam::SetAsWideString(const QString &value) { m_type = ftWideString; m_rawText = false; m_value = value; }
void TUniParam::SetAsInteger(int value) { m_type = ftInteger; m_rawText = false; m_value = value; }
void TUniParam::SetAsLargeInt(qint64 value) { m_type = ftLargeint; m_rawText = false; m_value = value; }
void TUniParam::SetAsFloat(double value) { m_type = ftFloat; m_rawText = false; m_value = value; }
void TUniParam::SetAsBoolean(bool value) { m_type = ftBoolean; m_rawText = false; m_value = value; }
void TUniParam::SetAsDateTime(const QDateTime &value) { m_type = ftDateTime; m_rawText = false; m_value = value; }
void TUniParam::SetAsDate(const QDate &value) { m_type = ftDate; m_rawText = false; m_value = value; }
void TUniParam::SetAsTime(const QTime &value) { m_type = ftTime; m_rawText = false; m_value = value; }
void TUniParam::SetAsBytes(const QByteArray &value) { m_type = ftVarBytes; m_rawText = false; m_value = value; }
void TUniParam::SetAsBlob(const QByteArray &value) { m_type = ftBlob; m_rawText = false; m_value = value; }
void TUniParam::SetAsMemo(const QString &value) { m_type = ftMemo; m_rawText = false; m_value = value; }

void TUniParam::LoadFromBytes(const QByteArray &bytes, TFieldType blobType)
{
    if (!IsLobParamType(blobType))
        throw EDatabaseError(QStringLiteral("Data type is not supported"));
    m_type = blobType;
    m_paramType = ptInput;
    m_rawText = false;
    if (!IsTextBlobFieldType(blobType)) {
        // An empty file is an empty value, not NULL.
        m_value = bytes.isNull() ? QByteArray("", 0) : bytes;
        return;
    }
    // Text: UTF-16 when the bytes carry its byte-order mark, else UTF-8.
    // Bytes that are not valid text are kept raw, never replaced.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        const bool le = bytes.startsWith("\xFF\xFE");
        // Text that claims UTF-16 but is not would be stored changed (cut or replaced).
        if (!IsValidUtf16(QByteArrayView(bytes).sliced(2), le))
            throw EDatabaseError(QStringLiteral("The value begins with a UTF-16 byte-order mark but is not valid UTF-16 text "
                                                "(odd byte count or broken surrogate pair); it is not valid UTF-8 or UTF-16 text"));
        auto decoder = QStringDecoder(le ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE, QStringDecoder::Flag::Stateless);
        QString text = decoder.decode(QByteArrayView(bytes).sliced(2));
        if (!decoder.hasError()) {
            m_value = text.isNull() ? QStringLiteral("") : text;
            return;
        }
    } else {
        // A UTF-8 byte-order mark stays part of the text, so the bytes come back unchanged.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        QString text = decoder.decode(bytes);
        if (!decoder.hasError()) {
            m_value = text.isNull() ? QStringLiteral("") : text;
            return;
        }
    }
    m_value = bytes;
    m_rawText = true;
}

void TUniParam::LoadFromFile(const QString &fileName, TFieldType blobType)
{
    if (!IsLobParamType(blobType))
        throw EDatabaseError(QStringLiteral("Data type is not supported"));
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EInOutError(QStringLiteral("Cannot read file \"%1\". %2").arg(fileName, file.errorString()));
    try {
        LoadFromBytes(bytes, blobType);
    } catch (const EDatabaseError &e) {
        throw EDatabaseError(QStringLiteral("File \"%1\": %2").arg(fileName, e.message()));
    }
}

QVariant TUniParam::boundValue(TProviderKind provider) const
{
    const bool sqlite = provider == TProviderKind::SQLite || provider == TProviderKind::DBF;
    auto typedNull = [this]() {
        if (IsBlobFieldType(m_type) && !IsTextBlobFieldType(m_type))
            return QVariant(QMetaType(QMetaType::QByteArray));
        if (IsBytesFieldType(m_type))
            return QVariant(QMetaType(QMetaType::QByteArray));
        switch (m_type) {
        case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftShortint: case ftByte:
            return QVariant(QMetaType(QMetaType::Int));
        case ftLargeint: case ftLongWord: return QVariant(QMetaType(QMetaType::LongLong));
        case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd: case ftExtended: case ftSingle:
            return QVariant(QMetaType(QMetaType::Double));
        case ftBoolean: return QVariant(QMetaType(QMetaType::Bool));
        default: return QVariant(QMetaType(QMetaType::QString));
        }
    };
    if (m_value.isNull())
        return typedNull();
    if (IsTextBlobFieldType(m_type)) {
        if (m_rawText) {
            if (sqlite)
                return m_value; // SQLite keeps any bytes in any column
            throw EDatabaseError(QStringLiteral("Parameter '%1': the value is not valid UTF-8 or UTF-16 text and cannot be stored in a text column")
                                     .arg(m_name));
        }
        const QString text = m_value.toString();
        // SQLite drops a byte-order mark at the start of text bound as UTF-16:
        // such a value goes in as its UTF-8 bytes, unchanged.
        if (sqlite && text.startsWith(QChar(0xFEFF)))
            return text.toUtf8();
        return text;
    }
    if ((IsBlobFieldType(m_type) || IsBytesFieldType(m_type)) && m_value.typeId() != QMetaType::QByteArray)
        return m_value.toString().toUtf8();
    if (IsDateTimeFieldType(m_type) && (sqlite || provider == TProviderKind::PostgreSQL)) {
        // Text in the server's own format: no time-zone shift, and the form
        // SQLite's date functions read.
        switch (m_value.typeId()) {
        case QMetaType::QDate: return m_value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        case QMetaType::QTime: {
            const QTime t = m_value.toTime();
            return t.toString(t.msec() ? QStringLiteral("hh:mm:ss.zzz") : QStringLiteral("hh:mm:ss"));
        }
        case QMetaType::QDateTime: {
            const QDateTime dt = m_value.toDateTime();
            if (m_type == ftDate)
                return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
            if (m_type == ftTime)
                return dt.time().toString(QStringLiteral("hh:mm:ss"));
            return dt.toString(dt.time().msec() ? QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")
                                                : QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        }
        default: return m_value;
        }
    }
    if (m_type == ftDate && m_value.typeId() == QMetaType::QDateTime)
        return m_value.toDateTime().date();
    if (sqlite && m_value.typeId() == QMetaType::QString && m_value.toString().startsWith(QChar(0xFEFF)))
        return m_value.toString().toUtf8();
    return m_value;
}

// ---- TUniParams -----------------------------------------------------------------

TUniParam *TUniParams::FindParam(const QString &name) const
{
    for (const auto &p : m_params)
        if (p->Name().compare(name, Qt::CaseInsensitive) == 0)
            return p.get();
    return nullptr;
}

TUniParam &TUniParams::ParamByName(const QString &name) const
{
    if (TUniParam *p = FindParam(name))
        return *p;
    throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
}

void TUniParams::rebuild(const QStringList &names)
{
    std::vector<std::unique_ptr<TUniParam>> next;
    for (const QString &name : names) {
        std::unique_ptr<TUniParam> kept;
        for (auto &old : m_params)
            if (old && old->Name().compare(name, Qt::CaseInsensitive) == 0) {
                kept = std::move(old);
                break;
            }
        next.push_back(kept ? std::move(kept) : std::make_unique<TUniParam>(name));
    }
    m_params = std::move(next);
}

// ---- TUniQuery ------------------------------------------------------------------

TUniQuery::TUniQuery(TUniConnection *connection)
{
    SetConnection(connection);
}

TUniQuery::~TUniQuery()
{
    releaseStatement();
    if (m_connection)
        m_connection->detachQuery(this);
}

void TUniQuery::SetConnection(TUniConnection *connection)
{
    if (connection == m_connection)
        return;
    releaseStatement();
    if (m_connection)
        m_connection->detachQuery(this);
    m_connection = connection;
    if (m_connection)
        m_connection->attachQuery(this);
    // The dialect decides what counts as quoted text.
    SetSQL(m_sql);
}

void TUniQuery::releaseStatement()
{
    Close();
    m_query.reset();
    m_odbc.reset();
    m_prepared = false;
}

void TUniQuery::detachConnection()
{
    releaseStatement();
    m_connection = nullptr;
}

void TUniQuery::SetSQL(const QString &sql)
{
    releaseStatement();
    m_sql = sql;
    m_parsed = ParseSqlParams(sql, m_connection ? m_connection->Dialect() : TSqlDialect::Generic);
    m_params.rebuild(m_parsed.names);
}

void TUniQuery::AddSQL(const QString &line)
{
    SetSQL(m_sql.isEmpty() ? line : m_sql + u'\n' + line);
}

void TUniQuery::requireConnection() const
{
    if (!m_connection)
        throw EDatabaseError(QStringLiteral("No connection is assigned to the query"));
    if (!m_connection->Connected())
        m_connection->Connect();
}

void TUniQuery::raise(const QString &what, const QString &nativeCode) const
{
    dac::RaiseDatabaseError(what, nativeCode, m_connection);
}

void TUniQuery::raise(const QSqlError &error) const
{
    raise(dac::ErrorText(error), error.nativeErrorCode());
}

void TUniQuery::Prepare()
{
    requireConnection();
    if (m_prepared)
        return;
    if (m_sql.trimmed().isEmpty())
        raise(QStringLiteral("SQL statement is empty"));
    m_connection->keepPendingResults(this);
    if (usesDirectOdbc()) {
        m_odbc = std::make_unique<dac::TOdbcStatement>(m_connection->OdbcHandle(), m_parsed.text,
                                                        !m_parsed.positions.isEmpty());
        m_prepared = true;
        return;
    }
    m_query = std::make_unique<QSqlQuery>(m_connection->SqlDatabase());
    m_query->setForwardOnly(m_options.UniDirectional);
    m_query->setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!m_parsed.positions.isEmpty()) {
        if (!m_query->prepare(m_parsed.text)) {
            const QSqlError error = m_query->lastError();
            m_query.reset();
            raise(error);
        }
    }
    m_prepared = true;
}

void TUniQuery::UnPrepare()
{
    releaseStatement();
}

void TUniQuery::Close()
{
    if (m_query && m_active)
        m_query->finish();
    if (m_odbc && m_active)
        m_odbc->CloseCursor();
    endMysqlStream();
    endPgStream();
    m_pgStream = false;
    m_active = false;
    m_eof = true;
    m_recNo = 0;
    m_buffer.clear();
    m_bufferPos = 0;
    m_buffered = false;
    clearValues();
}

bool TUniQuery::usesDirectOdbc() const
{
    if (!m_connection)
        return false;
    const TProviderKind kind = m_connection->ProviderKind();
    return kind == TProviderKind::ODBC || kind == TProviderKind::SQLServer || kind == TProviderKind::Access;
}

QList<QVariant> TUniQuery::boundValues() const
{
    const TProviderKind kind = m_connection->ProviderKind();
    QList<QVariant> values;
    for (const QString &name : m_parsed.positions)
        values << m_params.ParamByName(name).boundValue(kind);
    return values;
}

void TUniQuery::bindTo(QSqlQuery &query) const
{
    const QList<QVariant> values = boundValues();
    for (qsizetype i = 0; i < values.size(); ++i)
        query.bindValue(int(i), values.at(i));
}

void TUniQuery::runStatement()
{
    m_connection->keepPendingResults(this);
    if (m_odbc) {
        m_odbc->Execute(boundValues(), false);
        return;
    }
    bool ok;
    if (m_parsed.positions.isEmpty()) {
        // No parameters: run the text as it stands, so nothing in it is
        // mistaken for a placeholder.
        m_query = std::make_unique<QSqlQuery>(m_connection->SqlDatabase());
        m_query->setForwardOnly(m_options.UniDirectional);
        m_query->setNumericalPrecisionPolicy(QSql::HighPrecision);
        ok = m_query->exec(m_parsed.text);
    } else {
        bindTo(*m_query);
        ok = m_query->exec();
    }
    if (!ok)
        raise(m_query->lastError());
}

void TUniQuery::Execute()
{
    requireConnection();
    Close();
    if (m_sql.trimmed().isEmpty())
        raise(QStringLiteral("SQL statement is empty"));
    if (m_connection->RunStatementHook(m_sql)) {
        m_isQuery = false;
        m_rowsAffected = 0;
        return;
    }
    if (!m_prepared || (!m_query && !m_odbc))
        Prepare();
    m_countKnown = false;
    m_countError.clear();
    if (m_options.QueryRecCount && SqlLooksLikeQuery(m_sql))
        countRows(); // before the statement: a pending forward-only result must not be disturbed
    if (startMysqlStream() || startPgStream()) {
        if (m_isQuery)
            openRows();
        return;
    }
    runStatement();
    if (m_odbc) {
        m_isQuery = m_odbc->HasResult();
        if (!m_isQuery) {
            m_rowsAffected = m_odbc->RowsAffected();
            return;
        }
        const bool wide = m_connection->SpecificOptions().BoolValue(QStringLiteral("UseUnicode"));
        m_fields.clear();
        const QList<QSqlField> &columns = m_odbc->Columns();
        for (int i = 0; i < columns.size(); ++i)
            addField(columns.at(i), dac::OdbcColumnType(columns.at(i), m_odbc->TypeNames().value(i), wide));
        openRows(); // rows stream from the open cursor
        return;
    }
    m_isQuery = m_query->isSelect();
    if (!m_isQuery) {
        m_rowsAffected = m_query->numRowsAffected();
        return;
    }
    readFieldDefs(m_query->record(), m_query->result() ? m_query->result()->handle() : QVariant());
    openRows();
}

void TUniQuery::openRows()
{
    m_rowsAffected = -1;
    m_active = true;
    m_recNo = 0;
    m_eof = false;
    Next();
}

void TUniQuery::ExecuteText()
{
    m_parsed = TParsedSql{m_sql, {}, {}};
    m_params.rebuild({});
    Execute();
}

void TUniQuery::Open()
{
    Execute();
    if (!m_isQuery)
        raise(QStringLiteral("The statement returns no rows: %1").arg(m_sql.left(200)));
}

bool TUniQuery::startMysqlStream()
{
    if (m_connection->ProviderKind() != TProviderKind::MySQL || !m_options.UniDirectional
        || !m_parsed.positions.isEmpty() || !SqlLooksLikeQuery(m_parsed.text))
        return false;
    MYSQL *my = m_connection->MysqlHandle();
    if (!my)
        return false;
    m_connection->keepPendingResults(this);
    const QByteArray sql = m_parsed.text.toUtf8();
    if (mysql_real_query(my, sql.constData(), static_cast<unsigned long>(sql.size())) != 0)
        raise(QString::fromUtf8(mysql_error(my)).trimmed(), QString::number(mysql_errno(my)));
    MYSQL_RES *res = mysql_use_result(my);
    if (!res) {
        if (mysql_field_count(my) != 0)
            raise(QString::fromUtf8(mysql_error(my)).trimmed(), QString::number(mysql_errno(my)));
        m_isQuery = false;
        m_rowsAffected = int(mysql_affected_rows(my));
        m_myConn = my;
        endMysqlStream();
        return true;
    }
    m_myStream = res;
    m_myConn = my;
    m_isQuery = true;
    const unsigned int count = mysql_num_fields(res);
    const MYSQL_FIELD *fields = mysql_fetch_fields(res);
    QSqlRecord record;
    m_myTypes.clear();
    for (unsigned int i = 0; i < count; ++i) {
        const MYSQL_FIELD &f = fields[i];
        const QMetaType type = mysqlValueType(f);
        m_myTypes << type;
        QSqlField field(QString::fromUtf8(f.name), type, QString::fromUtf8(f.table));
        field.setRequired(f.flags & NOT_NULL_FLAG);
        field.setLength(static_cast<int>(f.length)); // as the driver: 4 GB (LONGBLOB) wraps to -1, no size
        field.setPrecision(int(f.decimals));
        field.setSqlType(int(f.type));
        field.setAutoValue(f.flags & AUTO_INCREMENT_FLAG);
        record.append(field);
    }
    readFieldDefs(record, QVariant());
    return true;
}

bool TUniQuery::fetchMysqlRow(QVariantList &row)
{
    MYSQL_RES *res = m_myStream;
    MYSQL_ROW raw = mysql_fetch_row(res);
    if (!raw) {
        const unsigned int code = mysql_errno(m_myConn);
        const QString error = code ? QString::fromUtf8(mysql_error(m_myConn)).trimmed() : QString();
        endMysqlStream();
        if (!error.isEmpty())
            raise(error, QString::number(code));
        return false;
    }
    const unsigned long *lengths = mysql_fetch_lengths(res);
    row.clear();
    row.reserve(m_myTypes.size());
    for (qsizetype i = 0; i < m_myTypes.size(); ++i)
        row << mysqlValue(m_myTypes.at(i), raw[i], lengths[i]);
    return true;
}

void TUniQuery::endMysqlStream()
{
    if (!m_myConn)
        return;
    // Freeing an unread result skips its rows on the wire; results of further
    // statements in the same text go too, so the connection is free again.
    if (m_myStream)
        mysql_free_result(m_myStream);
    m_myStream = nullptr;
    while (mysql_more_results(m_myConn) && mysql_next_result(m_myConn) == 0)
        if (MYSQL_RES *more = mysql_use_result(m_myConn))
            mysql_free_result(more);
    m_myConn = nullptr;
}

bool TUniQuery::startPgStream()
{
    if (m_connection->ProviderKind() != TProviderKind::PostgreSQL || !m_options.UniDirectional
        || !m_parsed.positions.isEmpty() || !SqlLooksLikeQuery(m_parsed.text))
        return false;
    PGconn *pg = m_connection->PostgresHandle();
    if (!pg)
        return false;
    // Several statements cannot be prepared, and the failed attempt would
    // abort an open transaction: the driver runs them.
    if (SplitSqlScript(m_parsed.text, TSqlDialect::PostgreSQL).size() > 1)
        return false;
    m_connection->keepPendingResults(this);
    const QByteArray sql = m_parsed.text.toUtf8();
    // Described first: when every column reads the same in binary form, the
    // rows come binary, so bytea arrives as its bytes (its text form is two
    // to four times longer and libpq holds it twice). Texts that cannot be
    // prepared (several statements, errors) run as the driver runs them.
    PGresult *prepared = PQprepare(pg, "", sql.constData(), 0, nullptr);
    const bool ok = PQresultStatus(prepared) == PGRES_COMMAND_OK;
    const QString prepareError = ok ? QString() : QString::fromUtf8(PQresultErrorMessage(prepared)).trimmed();
    PQclear(prepared);
    if (!ok) {
        // Inside a transaction the failure has already aborted it, and the
        // driver would only report that: the server's own reason is raised.
        if (PQtransactionStatus(pg) == PQTRANS_INERROR)
            raise(prepareError.isEmpty() ? QString::fromUtf8(PQerrorMessage(pg)).trimmed() : prepareError);
        return false;
    }
    PGresult *described = PQdescribePrepared(pg, "");
    if (PQresultStatus(described) != PGRES_COMMAND_OK) {
        PQclear(described);
        return false;
    }
    bool binary = PQnfields(described) > 0;
    for (int i = 0; i < PQnfields(described) && binary; ++i)
        binary = pgBinaryReadable(PQftype(described, i));
    PQclear(described);
    if (!PQsendQueryPrepared(pg, "", 0, nullptr, nullptr, nullptr, binary ? 1 : 0))
        raise(QString::fromUtf8(PQerrorMessage(pg)).trimmed());
    m_pgConn = pg;
    PQsetSingleRowMode(pg);
    PGresult *res = PQgetResult(pg);
    const ExecStatusType status = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_EMPTY_QUERY) {
        m_isQuery = false;
        m_rowsAffected = atoi(PQcmdTuples(res));
        PQclear(res);
        endPgStream();
        return true;
    }
    if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK) {
        const QString error = QString::fromUtf8(res ? PQresultErrorMessage(res) : PQerrorMessage(pg)).trimmed();
        PQclear(res);
        endPgStream();
        raise(error.isEmpty() ? QStringLiteral("Unknown database error") : error);
    }
    // The first result holds the column descriptions (and the first row, if any).
    m_pgNext = res;
    m_pgStream = true;
    m_isQuery = true;
    QSqlRecord record;
    for (int i = 0; i < PQnfields(res); ++i) {
        const Oid oid = PQftype(res, i);
        QSqlField field(QString::fromUtf8(PQfname(res, i)), pgValueType(oid));
        int len = PQfsize(res, i);
        int precision = PQfmod(res, i);
        if (oid == 1114 || oid == 1184) {
            precision = 3;
        } else if (oid == 1700) {
            if (precision != -1) {
                len = precision >> 16;
                precision = (precision - 4) & 0xffff;
            }
        } else if (oid == 1560 || oid == 1562) {
            len = precision;
            precision = -1;
        } else if (len == -1 && precision >= 4) {
            len = precision - 4;
            precision = -1;
        }
        field.setLength(len);
        field.setPrecision(precision);
        field.setSqlType(int(oid));
        record.append(field);
    }
    readFieldDefs(record, QVariant());
    return true;
}

bool TUniQuery::fetchPgRow(QVariantList &row)
{
    if (!m_pgConn)
        return false;
    PGresult *res = m_pgNext ? m_pgNext : PQgetResult(m_pgConn);
    m_pgNext = nullptr;
    const ExecStatusType status = res ? PQresultStatus(res) : PGRES_TUPLES_OK;
    if (status == PGRES_SINGLE_TUPLE) {
        const int count = PQnfields(res);
        row.clear();
        row.reserve(count);
        for (int i = 0; i < count; ++i)
            row << (PQgetisnull(res, 0, i) ? QVariant()
                                           : pgValue(PQftype(res, i), PQgetvalue(res, 0, i), PQgetlength(res, 0, i),
                                                     PQfformat(res, i) == 1));
        PQclear(res);
        return true;
    }
    QString error;
    if (status != PGRES_TUPLES_OK)
        error = QString::fromUtf8(PQresultErrorMessage(res)).trimmed();
    PQclear(res);
    endPgStream();
    if (!error.isEmpty())
        raise(error);
    return false;
}

void TUniQuery::endPgStream()
{
    if (!m_pgConn)
        return;
    if (m_pgNext)
        PQclear(m_pgNext);
    m_pgNext = nullptr;
    // Unread rows (and results of further statements in the text) are read
    // and dropped one at a time, so the connection is free again.
    while (PGresult *rest = PQgetResult(m_pgConn))
        PQclear(rest);
    m_pgConn = nullptr;
}

void TUniQuery::readFieldDefs(const QSqlRecord &record, const QVariant &handle)
{
    const bool wide = m_connection->SpecificOptions().BoolValue(QStringLiteral("UseUnicode"));
    const TProviderKind kind = m_connection->ProviderKind();
    m_fields.clear();
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField f = record.field(i);
        addField(f, dac::DescribeColumn(kind, f, handle, i, wide));
    }
}

void TUniQuery::addField(const QSqlField &column, const dac::TColumnType &type)
{
    // Some ODBC drivers report the byte length of a non-ASCII name as its
    // character count, which leaves a NUL and stray characters behind.
    QString name = column.name();
    const qsizetype nul = name.indexOf(QChar(0));
    if (nul >= 0)
        name.truncate(nul);
    TUniField &field = m_fields.add(name, type.type);
    field.setSize(type.size);
    field.setNative(type.native, type.nativeName);
    field.setRequired(column.requiredStatus() == QSqlField::Required);
}

void TUniQuery::readRow()
{
    PGresult *pg = nullptr;
    MYSQL_ROW myRow = nullptr;
    unsigned long *myLengths = nullptr;
    unsigned int myCount = 0;
    const TProviderKind kind = m_connection->ProviderKind();
    if (kind == TProviderKind::PostgreSQL && m_query->result()) {
        const QVariant handle = m_query->result()->handle();
        if (handle.isValid() && (qstrcmp(handle.typeName(), "pg_result*") == 0 || qstrcmp(handle.typeName(), "PGresult*") == 0))
            pg = *static_cast<PGresult *const *>(handle.constData());
    } else if (kind == TProviderKind::MySQL && m_parsed.positions.isEmpty() && m_query->result()) {
        // Statements without parameters are not prepared: the handle is the
        // buffered result, positioned on the current row.
        const QVariant handle = m_query->result()->handle();
        if (handle.isValid() && (qstrcmp(handle.typeName(), "MYSQL_RES*") == 0 || qstrcmp(handle.typeName(), "st_mysql_res*") == 0)) {
            MYSQL_RES *res = *static_cast<MYSQL_RES *const *>(handle.constData());
            if (res && res->current_row) {
                myRow = res->current_row;
                myLengths = mysql_fetch_lengths(res);
                myCount = mysql_num_fields(res);
            }
        }
    }
    for (int i = 0; i < m_fields.Count(); ++i) {
        if (m_query->isNull(i)) {
            m_fields[i].setValue(QVariant());
            continue;
        }
        QVariant value = m_query->value(i);
        // The driver decodes text with fromUtf8, which drops a leading UTF-8
        // byte-order mark; the raw value tells whether there was one.
        if (pg && value.typeId() == QMetaType::QString) {
            const int row = m_query->isForwardOnly() ? 0 : m_query->at();
            const char *raw = row >= 0 && row < PQntuples(pg) ? PQgetvalue(pg, row, i) : nullptr;
            if (raw && qstrncmp(raw, "\xEF\xBB\xBF", 3) == 0 && !value.toString().startsWith(QChar(0xFEFF)))
                value = QString(QChar(0xFEFF)) + value.toString();
        }
        if (myRow && myLengths && value.typeId() == QMetaType::QString && unsigned(i) < myCount) {
            const char *raw = myRow[i];
            if (raw && myLengths[i] >= 3 && qstrncmp(raw, "\xEF\xBB\xBF", 3) == 0 && !value.toString().startsWith(QChar(0xFEFF)))
                value = QString(QChar(0xFEFF)) + value.toString();
        }
        m_fields[i].setValue(std::move(value));
    }
}

void TUniQuery::bufferPendingRows()
{
    if (!m_active || m_eof || m_buffered)
        return;
    auto readAll = [this](auto fetch) {
        QVariantList row;
        while (fetch(row))
            m_buffer << std::move(row);
        m_buffered = true;
        m_bufferPos = 0;
    };
    if (m_myStream)
        return readAll([this](QVariantList &row) { return fetchMysqlRow(row); });
    if (m_pgStream)
        return readAll([this](QVariantList &row) { return fetchPgRow(row); });
    if (m_connection && m_connection->ProviderKind() == TProviderKind::MySQL)
        return; // the Qt driver already holds its whole result
    if (m_odbc)
        return readAll([this](QVariantList &row) { return m_odbc->FetchRow(row); });
    if (!m_query || !m_query->isForwardOnly())
        return;
    readAll([this](QVariantList &row) {
        if (!m_query->next())
            return false;
        row.reserve(m_fields.Count());
        for (int i = 0; i < m_fields.Count(); ++i)
            row << (m_query->isNull(i) ? QVariant() : m_query->value(i));
        return true;
    });
    const QSqlError error = m_query->lastError();
    m_query->finish();
    if (error.isValid())
        raise(error);
}

void TUniQuery::showRow(QVariantList &row)
{
    for (int i = 0; i < m_fields.Count(); ++i)
        m_fields[i].setValue(i < row.size() ? std::move(row[i]) : QVariant());
}

void TUniQuery::clearValues()
{
    for (int i = 0; i < m_fields.Count(); ++i)
        m_fields[i].setValue(QVariant());
}

void TUniQuery::Next()
{
    if (!m_active || m_eof)
        return;
    QVariantList row;
    bool found;
    if (m_buffered) {
        found = m_bufferPos < m_buffer.size();
        if (found)
            row = std::exchange(m_buffer[m_bufferPos++], QVariantList()); // the buffer lets go of the values
    } else if (m_odbc) {
        found = m_odbc->FetchRow(row);
    } else if (m_myStream) {
        found = fetchMysqlRow(row);
    } else if (m_pgStream) {
        found = fetchPgRow(row);
    } else {
        // The Qt driver's own result.
        if (m_query->next()) {
            ++m_recNo;
            readRow();
            return;
        }
        m_eof = true;
        clearValues();
        const QSqlError error = m_query->lastError();
        if (error.isValid())
            raise(error);
        return;
    }
    if (!found) {
        m_eof = true;
        clearValues();
        return;
    }
    ++m_recNo;
    showRow(row);
}

void TUniQuery::First()
{
    if (!m_active)
        return;
    // A scrollable driver result moves back; any other (direct ODBC, streamed) runs again.
    if (!m_options.UniDirectional && m_query && m_query->isActive() && m_query->first()) {
        m_recNo = 1;
        m_eof = false;
        readRow();
        return;
    }
    Execute();
}

void TUniQuery::countRows()
{
    QString inner = m_parsed.text.trimmed();
    while (inner.endsWith(u';'))
        inner.chop(1);
    m_connection->keepPendingResults(this);
    const QString sql = QStringLiteral("select count(*) from (") + inner + QStringLiteral("\n) qv_count");
    if (usesDirectOdbc()) {
        try {
            dac::TOdbcStatement direct(m_connection->OdbcHandle(), sql);
            direct.Execute(boundValues());
            const QList<QVariantList> rows = direct.TakeRows();
            if (!rows.isEmpty() && !rows.first().isEmpty()) {
                m_count = rows.first().first().toLongLong();
                m_countKnown = true;
            }
        } catch (const EDatabaseError &e) {
            m_countError = e.message();
        }
        return;
    }
    QSqlQuery count(m_connection->SqlDatabase());
    count.setForwardOnly(true);
    bool ok;
    if (m_parsed.positions.isEmpty()) {
        ok = count.exec(sql);
    } else {
        ok = count.prepare(sql);
        if (ok) {
            bindTo(count);
            ok = count.exec();
        }
    }
    if (ok && count.next()) {
        m_count = count.value(0).toLongLong();
        m_countKnown = true;
    } else {
        m_countError = dac::ErrorText(count.lastError());
    }
}

int TUniQuery::RecordCount()
{
    if (!m_active)
        return 0;
    if (m_options.QueryRecCount) {
        if (!m_countKnown)
            raise(m_countError.isEmpty() ? QStringLiteral("The record count is not available") : m_countError);
        return int(m_count);
    }
    const int size = m_query ? m_query->size() : -1;
    return size >= 0 ? size : -1;
}
