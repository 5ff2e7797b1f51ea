// Parameters of a query and the values handed to each driver.
#include "platform/dac/UniQuery.h"

#include "platform/UText.h"

#include <QFile>

// ---- TUniParam ------------------------------------------------------------------

void TUniParam::SetValue(const QVariant &value)
{
    // The incoming value is stored first, whatever its type; the type tag is only filled in below
    // when none has been set.
    m_value = value;
    // Every setter clears m_rawText so that boundValue does not treat a newly assigned value as
    // undecodable text bytes left over from LoadFromBytes.
    m_rawText = false;
    // A type already fixed stays. For example, after SetAsString, SetValue(5) keeps ftString and
    // stores the int. Only an ftUnknown parameter takes its type from the variant.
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
    // Variant types not listed, such as unsigned numbers or lists, leave the type at ftUnknown, so
    // a later SetValue can still infer one.
    default: break;
    }
}

// Unlike SetValue, each SetAs setter overwrites the type tag unconditionally and clears the
// raw-text flag before storing the value.
void TUniParam::SetAsString(const QString &value)
{
    m_type = ftString;
    m_rawText = false;
    m_value = value;
}
void TUniParam::SetAsWideString(const QString &value)
{
    m_type = ftWideString;
    m_rawText = false;
    m_value = value;
}
void TUniParam::SetAsInteger(int value)
{
    m_type = ftInteger;
    m_rawText = false;
    m_value = value;
}
void TUniParam::SetAsLargeInt(qint64 value)
{
    m_type = ftLargeint;
    m_rawText = false;
    m_value = value;
}
void TUniParam::SetAsFloat(double value)
{
    m_type = ftFloat;
    m_rawText = false;
    m_value = value;
}
void TUniParam::SetAsBoolean(bool value)
{
    m_type = ftBoolean;
    m_rawText = false;
    m_value = value;
}
void TUniParam::SetAsDateTime(const QDateTime &value)
{
    m_type = ftDateTime;
    m_rawText = false;
    m_value = value;
}
void TUniParam::SetAsDate(const QDate &value)
{
    m_type = ftDate;
    m_rawText = false;
    m_value = value;
}
void TUniParam::SetAsTime(const QTime &value)
{
    m_type = ftTime;
    m_rawText = false;
    m_value = value;
}
// ftVarBytes and ftBlob, set just below, both hold a QByteArray; boundValue tells them apart only
// through the IsBytesFieldType and IsBlobFieldType checks.
void TUniParam::SetAsBytes(const QByteArray &value)
{
    m_type = ftVarBytes;
    m_rawText = false;
    m_value = value;
}
void TUniParam::SetAsBlob(const QByteArray &value)
{
    m_type = ftBlob;
    m_rawText = false;
    m_value = value;
}
void TUniParam::SetAsMemo(const QString &value)
{
    m_type = ftMemo;
    m_rawText = false;
    m_value = value;
}

void TUniParam::LoadFromBytes(const QByteArray &bytes, TFieldType blobType)
{
    // The type is checked before any member changes, so a rejected call leaves the parameter
    // exactly as it was.
    if (!IsLobParamType(blobType))
        throw EDatabaseError(QStringLiteral("Data type is not supported"));
    m_type = blobType;
    // A value loaded from bytes or a file always makes the parameter an input parameter.
    m_paramType = ptInput;
    m_rawText = false;
    if (!IsTextBlobFieldType(blobType)) {
        // An empty file is an empty value, not NULL.
        m_value = bytes.isNull() ? QByteArray("", 0) : bytes;
        return;
    }
    // Text: UTF-16 when the bytes carry its byte-order mark, else UTF-8.
    // Bytes that are not valid text are kept raw, never replaced.
    if (const TColumnText kind = ColumnTextOf(bytes, QStringLiteral("value")); kind != TColumnText::None) {
        m_value = DecodeColumnText(bytes, kind);
        return;
    }
    // Bytes that decode as neither UTF-8 nor UTF-16 are stored unchanged and flagged. boundValue
    // then passes them on only for SQLite and DBF, and raises for any other provider.
    m_value = bytes;
    m_rawText = true;
}

void TUniParam::LoadFromFile(const QString &fileName, TFieldType blobType)
{
    // The type is rejected before the file is opened, so an unsupported type never touches the
    // file.
    if (!IsLobParamType(blobType))
        throw EDatabaseError(QStringLiteral("Data type is not supported"));
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    const qint64 size = file.size();
    const QDateTime modified = file.fileTime(QFileDevice::FileModificationTime);
    // The size and modification time taken just above are compared again after this read. For a
    // file that was empty when opened, only the size is compared.
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EInOutError(QStringLiteral("Cannot read file \"%1\". %2").arg(fileName, file.errorString()));
    // A file still being written gives a cut copy: it fails rather than be stored so.
    if (file.size() != size || (size > 0 && file.fileTime(QFileDevice::FileModificationTime) != modified))
        throw EInOutError(
            QStringLiteral("The file \"%1\" changed while it was read (is it still being written?); it is not stored.")
                .arg(fileName));
    // An EDatabaseError from LoadFromBytes is raised again with the file name in front, as "File
    // "a.txt": <message>". EInOutError and other exceptions pass through unchanged.
    try {
        LoadFromBytes(bytes, blobType);
    } catch (const EDatabaseError &e) {
        throw EDatabaseError(QStringLiteral("File \"%1\": %2").arg(fileName, e.message()));
    }
}

namespace {
// True when the first character is U+FEFF or U+FFFE, the two forms a UTF-16 byte-order mark takes
// once decoded.
bool startsWithMark(const QString &text)
{
    return text.startsWith(QChar(0xFEFF)) || text.startsWith(QChar(0xFFFE));
}
}

QVariant TUniParam::boundValue(TProviderKind provider) const
{
    // DBF parameters are bound by the same rules as SQLite ones.
    const bool sqlite = provider == TProviderKind::SQLite || provider == TProviderKind::DBF;
    // A NULL is bound with a type so the driver can bind a typed NULL. Text blobs, dates and any
    // type not listed get a string-typed NULL.
    auto typedNull = [this]() {
        if (IsBlobFieldType(m_type) && !IsTextBlobFieldType(m_type))
            return QVariant(QMetaType(QMetaType::QByteArray));
        if (IsBytesFieldType(m_type))
            return QVariant(QMetaType(QMetaType::QByteArray));
        switch (m_type) {
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftAutoInc:
        case ftShortint:
        // For example, a NULL ftWord or ftByte binds as a null Int, and a NULL ftLongWord binds as
        // a null LongLong.
        case ftByte: return QVariant(QMetaType(QMetaType::Int));
        case ftLargeint:
        case ftLongWord: return QVariant(QMetaType(QMetaType::LongLong));
        case ftFloat:
        case ftCurrency:
        case ftBCD:
        case ftFMTBcd:
        case ftExtended:
        case ftSingle: return QVariant(QMetaType(QMetaType::Double));
        case ftBoolean: return QVariant(QMetaType(QMetaType::Bool));
        default: return QVariant(QMetaType(QMetaType::QString));
        }
    };
    if (m_value.isNull())
        return typedNull();
    // Qt's drivers bind an empty array that was never allocated as NULL (the
    // ODBC path does not): a 0-byte value stays a 0-byte value everywhere.
    if (!IsTextBlobFieldType(m_type) && m_value.typeId() == QMetaType::QByteArray && m_value.toByteArray().isNull())
        return QByteArray("", 0);
    // Text blob types, after the handling of NULL and of empty byte arrays above, end in one of
    // the branches below.
    if (IsTextBlobFieldType(m_type)) {
        if (m_rawText) {
            if (sqlite)
                return m_value; // SQLite keeps any bytes in any column
            throw EDatabaseError(
                QStringLiteral(
                    "Parameter '%1': the value is not valid UTF-8 or UTF-16 text and cannot be stored in a text column")
                    .arg(m_name));
        }
        // A text value that was decoded on load, or set as a string, is bound as a QString.
        const QString text = m_value.toString();
        // SQLite takes a byte-order mark at the start of text bound as UTF-16
        // for one: it drops U+FEFF, and at U+FFFE swaps the bytes of every
        // letter after it. Such a value goes in as its UTF-8 bytes, unchanged.
        if (sqlite && startsWithMark(text))
            return text.toUtf8();
        return text;
    }
    // A blob or bytes parameter whose value is not a byte array, such as a QString given through
    // SetValue, is bound as its UTF-8 bytes. For example, "é" becomes two bytes.
    if ((IsBlobFieldType(m_type) || IsBytesFieldType(m_type)) && m_value.typeId() != QMetaType::QByteArray)
        return m_value.toString().toUtf8();
    // For SQLite, DBF and PostgreSQL, date and time values go in as text.
    if (IsDateTimeFieldType(m_type) && (sqlite || provider == TProviderKind::PostgreSQL)) {
        // Text in the server's own format: no time-zone shift, and the form
        // SQLite's date functions read.
        switch (m_value.typeId()) {
        case QMetaType::QDate: return m_value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        case QMetaType::QTime: {
            const QTime t = m_value.toTime();
            // Milliseconds are written only when present: 12:30:05.250 gives "12:30:05.250", and
            // 12:30:05.000 gives "12:30:05".
            return t.toString(t.msec() ? QStringLiteral("hh:mm:ss.zzz") : QStringLiteral("hh:mm:ss"));
        }
        case QMetaType::QDateTime: {
            const QDateTime dt = m_value.toDateTime();
            // A QDateTime stored on a date parameter loses its time, and on a time parameter loses
            // its date and milliseconds.
            if (m_type == ftDate)
                return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
            if (m_type == ftTime)
                return dt.time().toString(QStringLiteral("hh:mm:ss"));
            return dt.toString(dt.time().msec() ? QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")
                                                : QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        }
        // A date or time parameter holding some other variant, such as a string, is passed through
        // as it is.
        default: return m_value;
        }
    }
    // Providers other than SQLite, DBF and PostgreSQL get a QDate for an ftDate parameter that
    // holds a QDateTime.
    if (m_type == ftDate && m_value.typeId() == QMetaType::QDateTime)
        return m_value.toDateTime().date();
    // Any plain string starting with a byte-order mark gets the same UTF-8 treatment for SQLite,
    // not only text blobs.
    if (sqlite && m_value.typeId() == QMetaType::QString && startsWithMark(m_value.toString()))
        return m_value.toString().toUtf8();
    return m_value;
}

// ---- TUniParams -----------------------------------------------------------------

TUniParam *TUniParams::FindParam(const QString &name) const
{
    // A linear, case-insensitive search in parameter order: "ID" finds a parameter named "id", and
    // the first match wins.
    for (const auto &p : m_params)
        if (p->Name().compare(name, Qt::CaseInsensitive) == 0)
            return p.get();
    return nullptr;
}

TUniParam &TUniParams::ParamByName(const QString &name) const
{
    if (TUniParam *p = FindParam(name))
        return *p;
    // Unlike FindParam, a missing name is an error rather than a null result.
    throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
}

// The list is rebuilt in the order of names. A parameter already present under a name, compared
// case-insensitively, is moved over with its value, type and original spelling of the name; other
// names get new parameters.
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
    // Parameters whose names are not in the list are destroyed here, together with any pointers
    // FindParam handed out for them.
    m_params = std::move(next);
}
