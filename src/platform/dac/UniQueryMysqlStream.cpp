// Forward-only MySQL selects without parameters: rows read one at a time
// from the client library, with the values the Qt driver would give.
#include "platform/dac/DacInternal.h"
#include "platform/dac/UniQuery.h"

#include <QSqlField>
#include <QSqlRecord>
#include <QStringDecoder>

#include <mysql.h>

namespace {

// The value type of a column: bytes for the binary character set only, text
// for any collation, so a name column of utf8mb4_bin reads as the text it is.
QMetaType mysqlValueType(const MYSQL_FIELD &f)
{
    // Signedness comes from the field's UNSIGNED flag, so a TINYINT UNSIGNED maps to UChar and a
    // plain TINYINT to Char, while YEAR maps to Int either way.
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
    case MYSQL_TYPE_JSON:
        // Only the binary character set number gives a byte array; every other character set,
        // whatever its collation, decodes as UTF-8 text through dac::MysqlText.
        return QMetaType(f.charsetnr == dac::kMysqlBinaryCharset ? QMetaType::QByteArray : QMetaType::QString);
    default: return QMetaType(QMetaType::QString); // TIME (may pass 24 hours), BIT, ENUM, SET
    }
}

// The text protocol sends every value as characters, so each value is parsed from those characters
// into the column's type chosen by mysqlValueType.
QVariant mysqlValue(QMetaType type, const char *raw, unsigned long length)
{
    // A null pointer is SQL NULL and gives an invalid QVariant, while an empty string has a
    // pointer and length 0 and gives an empty value.
    if (!raw)
        return QVariant();
    if (type.id() == QMetaType::QByteArray)
        return QByteArray(raw, qsizetype(length));
    if (type.id() == QMetaType::QString)
        return dac::MysqlText(QByteArrayView(raw, qsizetype(length)));
    // Numbers and dates arrive as ASCII digits, so decoding as UTF-8 and then parsing is enough;
    // text that does not parse gives 0, as toInt and its kin return.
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
    // DECIMAL and DOUBLE columns report Double as their field type, but the value stays a string
    // of the server's digits, so a DECIMAL(30,10) loses none of them.
    case QMetaType::Double: return QVariant(val); // exact digits (high precision)
    case QMetaType::QDate: return QVariant(QDate::fromString(val, Qt::ISODate));
    case QMetaType::QDateTime:
        if (val.isEmpty())
            return QVariant(QDateTime());
        // Each insert index counts the characters added before it: '-' at 4 ends the year, the
        // next '-' at 7 follows the two month digits, then 'T' at 10, and ':' at 13 and 16.
        if (val.size() == 14) // yyyyMMddhhmmss
            val.insert(4, u'-').insert(7, u'-').insert(10, u'T').insert(13, u':').insert(16, u':');
        return QVariant(QDateTime::fromString(val, Qt::ISODate));
    default: return QVariant(val);
    }
}

} // namespace

// A leading byte order mark is kept in the result instead of being stripped; bytes that are not
// valid UTF-8 become replacement characters.
QString dac::MysqlText(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

bool TUniQuery::startMysqlStream()
{
    // Returning false sends nothing to the server, so the query can still take another path.
    if (m_connection->ProviderKind() != TProviderKind::MySQL || !m_options.UniDirectional
        || !m_parsed.positions.isEmpty() || !SqlLooksLikeQuery(m_parsed.text))
        return false;
    MYSQL *my = m_connection->MysqlHandle();
    if (!my)
        return false;
    m_connection->keepPendingResults(this);
    runMysqlStream(my, m_parsed.text.toUtf8());
    return true;
}

void TUniQuery::runMysqlStream(MYSQL *my, const QByteArray &sql)
{
    // mysql_use_result leaves the rows on the server, to be pulled one at a time by fetchMysqlRow,
    // and the connection stays busy until endMysqlStream frees them.
    if (mysql_real_query(my, sql.constData(), static_cast<unsigned long>(sql.size())) != 0)
        raise(QString::fromUtf8(mysql_error(my)).trimmed(), QString::number(mysql_errno(my)));
    MYSQL_RES *res = mysql_use_result(my);
    if (!res) {
        // No result with a nonzero field count means the rows could not be fetched; a zero field
        // count means the statement has no columns.
        if (mysql_field_count(my) != 0)
            raise(QString::fromUtf8(mysql_error(my)).trimmed(), QString::number(mysql_errno(my)));
        m_isQuery = false;
        // The cast turns the library's all-ones error value into -1.
        m_rowsAffected = int(mysql_affected_rows(my));
        unsigned int code = 0;
        const QString error = readLaterMysqlResults(my, code);
        if (!error.isEmpty())
            raise(error, QString::number(code));
        return;
    }
    // m_myStream and m_myConn are set together here, and endMysqlStream clears both.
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
}

bool TUniQuery::fetchMysqlRow(QVariantList &row)
{
    MYSQL_RES *res = m_myStream;
    // A null row means either the end of the rows or a failure, and mysql_errno tells the two
    // apart.
    MYSQL_ROW raw = mysql_fetch_row(res);
    if (!raw) {
        unsigned int code = mysql_errno(m_myConn);
        QString error = code ? QString::fromUtf8(mysql_error(m_myConn)).trimmed() : QString();
        if (!code) {
            // A procedure's statements after its rows may still fail: the
            // error comes with a later result, which is read to its end.
            mysql_free_result(m_myStream);
            m_myStream = nullptr;
            error = readLaterMysqlResults(m_myConn, code);
            // The query has no rows left: it ended with the error.
            m_eof = m_eof || !error.isEmpty();
        }
        // The connection is released before the error is raised, so raising leaves no unread
        // result behind.
        endMysqlStream();
        if (!error.isEmpty())
            raise(error, QString::number(code));
        return false;
    }
    // The lengths are needed because a BLOB value may hold zero bytes, so raw[i] cannot be read as
    // a C string.
    const unsigned long *lengths = mysql_fetch_lengths(res);
    row.clear();
    row.reserve(m_myTypes.size());
    for (qsizetype i = 0; i < m_myTypes.size(); ++i)
        row << mysqlValue(m_myTypes.at(i), raw[i], lengths[i]);
    return true;
}

QString TUniQuery::readLaterMysqlResults(MYSQL *my, unsigned int &code)
{
    // Each later result is read to its end, because the error of a statement can arrive only after
    // the rows before it have been fetched.
    while (mysql_more_results(my)) {
        if (mysql_next_result(my) != 0)
            break;
        MYSQL_RES *more = mysql_use_result(my);
        if (!more) {
            // A nonzero field count with no result is a failure; the errno check after the loop
            // reports it.
            if (mysql_field_count(my) != 0)
                break;
            continue;
        }
        while (mysql_fetch_row(more)) {}
        code = mysql_errno(my);
        const QString error = code ? QString::fromUtf8(mysql_error(my)).trimmed() : QString();
        mysql_free_result(more);
        if (code)
            return error;
    }
    // The error code of a failed mysql_next_result is read here, and it is zero once every result
    // has been read without error.
    code = mysql_errno(my);
    return code ? QString::fromUtf8(mysql_error(my)).trimmed() : QString();
}

void TUniQuery::endMysqlStream()
{
    // Returns at once on a second call, because m_myConn is null after the first call.
    if (!m_myConn)
        return;
    // Freeing an unread result skips its rows on the wire; results of further
    // statements in the same text go too, so the connection is free again.
    if (m_myStream)
        mysql_free_result(m_myStream);
    m_myStream = nullptr;
    // The loop stops when no results are left or when fetching the next one fails.
    while (mysql_more_results(m_myConn) && mysql_next_result(m_myConn) == 0)
        if (MYSQL_RES *more = mysql_use_result(m_myConn))
            mysql_free_result(more);
    m_myConn = nullptr;
}
