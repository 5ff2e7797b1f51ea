// Fields of a query's current row and their typed reading.
#include "platform/UWholeFileWriter.h"
#include "platform/dac/UniQuery.h"

// ---- TUniField ------------------------------------------------------------------

TUniField::TUniField(QString name, TFieldType type, int index) : m_name(std::move(name)), m_type(type), m_index(index)
{
}

QString TUniField::AsString() const
{
    // A field holding only its size also has a null value, so it gives "" here.
    if (m_value.isNull())
        return QString();
    switch (m_value.typeId()) {
    case QMetaType::QByteArray: {
        const QByteArray bytes = m_value.toByteArray();
        // Bytes are read as UTF-8 only for text and string types. Others are read as Latin-1, so
        // each byte becomes one character.
        return IsTextBlobFieldType(m_type) || IsStringFieldType(m_type) ? QString::fromUtf8(bytes)
                                                                        : QString::fromLatin1(bytes);
    }
    case QMetaType::Bool: return m_value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    // Milliseconds are dropped from date-times and times in this text.
    case QMetaType::QDateTime: return m_value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case QMetaType::QDate: return m_value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime: return m_value.toTime().toString(QStringLiteral("hh:mm:ss"));
    default: return m_value.toString();
    }
}

int TUniField::AsInteger() const
{
    // The 64-bit value is narrowed by the cast, so a value outside int range does not come back
    // intact.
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
    // Same order as AsLargeInt: direct conversion, then the trimmed text, then EConvertError.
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
    // Words are matched without regard to case, and empty text is false. Any other number decides
    // by non-zero: "2" gives true, "0.0" gives false.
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
    // A date alone becomes midnight, and a time alone is placed on 1899-12-30.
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
    // Values that are not bytes give the UTF-8 of AsString, so a Bool gives the bytes of "True" or
    // "False".
    return AsString().toUtf8();
}

qint64 TUniField::DataSize() const
{
    // A size-only field reports the size it was given, without any value being loaded.
    if (m_sizeOnly >= 0)
        return m_sizeOnly;
    if (m_value.isNull())
        return 0;
    if (m_value.typeId() == QMetaType::QByteArray)
        return m_value.toByteArray().size();
    // Counted in UTF-8 bytes: a string "é" has size 2.
    return AsBytes().size();
}

std::optional<TFileIdentity> TUniField::SaveToFile(const QString &fileName) const
{
    // A value that cannot be written whole leaves no file behind, and a file
    // already there stays as it was.
    return TWholeFileWriter::Save(fileName, AsBytes());
}

// ---- TUniFields -----------------------------------------------------------------

TUniField *TUniFields::FindField(const QString &name) const
{
    // Linear search; with duplicate names, the first match wins.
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
    // The index is the position before the push, so FieldNo equals that position plus 1.
    m_fields.push_back(std::make_unique<TUniField>(name, type, int(m_fields.size())));
    return *m_fields.back();
}
