// Forward-only PostgreSQL selects without parameters: rows read one at a
// time on the libpq connection, bytea decoded straight into its bytes.
#include "platform/Exceptions.h"
#include "platform/UHexDigit.h"
#include "platform/dac/DacInternal.h"
#include "platform/dac/UniQuery.h"

#include <QSqlField>
#include <QSqlRecord>
#include <QStringDecoder>

#include <libpq-fe.h>

namespace {

// The value type Qt's PostgreSQL driver gives a column of this type oid.
QMetaType pgValueType(Oid oid)
{
    switch (oid) {
    case 16: return QMetaType(QMetaType::Bool);
    case 20: return QMetaType(QMetaType::LongLong);
    case 21:
    case 23:
    case 24:
    case 28:
    case 29: return QMetaType(QMetaType::Int); // oid (26) arrives as text
    case 700:
    case 701:
    case 1700: return QMetaType(QMetaType::Double);
    case 702:
    case 703:
    case 1082: return QMetaType(QMetaType::QDate);
    case 1083:
    case 1266: return QMetaType(QMetaType::QTime);
    case 1114:
    case 1184: return QMetaType(QMetaType::QDateTime);
    case 17: return QMetaType(QMetaType::QByteArray);
    default: return QMetaType(QMetaType::QString);
    }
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
            const int hi = HexDigitValue(raw[i]), lo = HexDigitValue(raw[i + 1]);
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
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
    case 23:
    case 25:
    case 114:
    case 705:
    case 1042:
    case 1043: return true;
    default: return false;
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
// except that a text keeps a leading byte-order mark, and with exactTimes a
// time or timestamp finer than milliseconds stays the server's text.
QVariant pgValue(Oid oid, const char *raw, qsizetype length, bool binary, bool exactTimes)
{
    const QMetaType type = pgValueType(oid);
    if (exactTimes && !binary && (oid == 1083 || oid == 1114 || oid == 1184)) {
        const QByteArrayView text(raw, length);
        const qsizetype dot = text.indexOf('.');
        qsizetype digits = 0;
        while (dot >= 0 && dot + 1 + digits < length && raw[dot + 1 + digits] >= '0' && raw[dot + 1 + digits] <= '9')
            ++digits;
        if (digits > 3)
            return QVariant(QString::fromLatin1(raw, length));
    }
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
        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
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
            if (qstricmp(raw, "NaN") == 0)
                d = qQNaN();
            else if (qstricmp(raw, "Infinity") == 0)
                d = qInf();
            else if (qstricmp(raw, "-Infinity") == 0)
                d = -qInf();
            else
                return QVariant();
        }
        return QVariant(d);
    }
    case QMetaType::QDate: {
        // A date before Christ ("0044-03-15 BC") would read as the year 44, and
        // infinity as no date: such a value stays text, which reads back as it.
        const QString text = QString::fromLatin1(raw, length);
        const QDate date = QDate::fromString(text, Qt::ISODate);
        return date.isValid() && text.size() == 10 ? QVariant(date) : QVariant(text);
    }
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

// The columns of a result as the Qt driver describes them.
QSqlRecord pgRecord(const PGresult *res)
{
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
    return record;
}

// The statement asking for the byte sizes of the sized columns instead of
// their values, the rest as they are; empty when its columns cannot be
// named apart.
QByteArray pgSizesSql(const PGresult *described, const QList<bool> &sized, QByteArray sql)
{
    while (!sql.isEmpty() && (sql.back() == ';' || QChar::isSpace(uchar(sql.back()))))
        sql.chop(1);
    QByteArrayList names;
    QByteArrayList items;
    for (int i = 0; i < PQnfields(described); ++i) {
        const QByteArray name = PQfname(described, i);
        if (names.contains(name))
            return {};
        names << name;
        const QByteArray quoted = '"' + QByteArray(name).replace('"', "\"\"") + '"';
        if (!sized.value(i))
            items << "qv_sized." + quoted;
        else // bytea has its own size; anything else is measured as text
            items << "octet_length(qv_sized." + quoted + (PQftype(described, i) == 17 ? "" : "::text") + ") as "
                    + quoted;
    }
    // On lines of their own: a comment at the end of the text stays one.
    return "select " + items.join(", ") + " from (\n" + sql + "\n) as qv_sized";
}

// A failed row that the server did not fail (no SQLSTATE) on a connection
// that stands: libpq could not take the row into memory ("out of memory for
// query result") and drops the rest of the result.
bool pgOwnFailure(const PGresult *res, const PGconn *pg)
{
    return !PQresultErrorField(res, PG_DIAG_SQLSTATE) && PQstatus(pg) == CONNECTION_OK;
}

} // namespace

bool TUniQuery::startPgStream(bool oneStatement)
{
    if (!oneStatement
        && (m_connection->ProviderKind() != TProviderKind::PostgreSQL || !m_options.UniDirectional
            || !m_parsed.positions.isEmpty() || !SqlLooksLikeQuery(m_parsed.text)))
        return false;
    PGconn *pg = m_connection->PostgresHandle();
    if (!pg) {
        if (oneStatement)
            raise(QStringLiteral("The PostgreSQL connection is not open"));
        return false;
    }
    // Several statements cannot be prepared, and the failed attempt would
    // abort an open transaction: the driver runs them.
    if (!oneStatement && SplitSqlScript(m_parsed.text, TSqlDialect::PostgreSQL).size() > 1)
        return false;
    m_connection->keepPendingResults(this);
    const QByteArray sql = (oneStatement ? m_sql : m_parsed.text).toUtf8();
    // Described first: when every column reads the same in binary form, the
    // rows come binary, so bytea arrives as its bytes (its text form is two
    // to four times longer and libpq holds it twice). Texts that cannot be
    // prepared (several statements, errors) run as the driver runs them,
    // except oneStatement's: the server's refusal is raised.
    PGresult *prepared = PQprepare(pg, "", sql.constData(), 0, nullptr);
    const bool ok = PQresultStatus(prepared) == PGRES_COMMAND_OK;
    const QString prepareError = ok ? QString() : QString::fromUtf8(PQresultErrorMessage(prepared)).trimmed();
    PQclear(prepared);
    if (!ok) {
        // Inside a transaction the failure has already aborted it, and the
        // driver would only report that: the server's own reason is raised.
        if (oneStatement || PQtransactionStatus(pg) == PQTRANS_INERROR)
            raise(prepareError.isEmpty() ? QString::fromUtf8(PQerrorMessage(pg)).trimmed() : prepareError);
        return false;
    }
    PGresult *described = PQdescribePrepared(pg, "");
    if (PQresultStatus(described) != PGRES_COMMAND_OK) {
        const QString error = QString::fromUtf8(PQresultErrorMessage(described)).trimmed();
        PQclear(described);
        if (oneStatement)
            raise(error);
        return false;
    }
    if (oneStatement) {
        // COPY, ANALYZE and the like describe no rows.
        if (PQnfields(described) == 0) {
            PQclear(described);
            raise(dac::NoRowsRefusal(QStringLiteral("PostgreSQL")));
        }
    }
    // A reader that keeps sizes only (the grid) asks the server for them:
    // the values stay there. libpq would also keep a buffer as large as
    // the largest row for as long as the connection lives. Only outside a
    // transaction: a statement that cannot be asked so fails to prepare,
    // which would abort the transaction.
    m_pgSized.clear();
    if (!oneStatement && m_options.LobSizesOnly && PQtransactionStatus(pg) == PQTRANS_IDLE) {
        readFieldDefs(pgRecord(described), QVariant());
        QList<bool> sized;
        for (int i = 0; i < m_fields.Count(); ++i)
            sized << (m_fields[i].IsBlob()
                      && !m_options.WholeColumns.contains(m_fields[i].FieldName(), Qt::CaseInsensitive));
        const QByteArray sizesSql = sized.contains(true) ? pgSizesSql(described, sized, sql) : QByteArray();
        if (!sizesSql.isEmpty()) {
            PGresult *sizes = PQprepare(pg, "", sizesSql.constData(), 0, nullptr);
            if (PQresultStatus(sizes) == PGRES_COMMAND_OK)
                m_pgSized = sized;
            PQclear(sizes);
            if (m_pgSized.isEmpty()) { // the statement as it was, prepared again
                PGresult *again = PQprepare(pg, "", sql.constData(), 0, nullptr);
                const bool preparedAgain = PQresultStatus(again) == PGRES_COMMAND_OK;
                PQclear(again);
                if (!preparedAgain) {
                    PQclear(described);
                    return false;
                }
            }
        }
    }
    bool binary = PQnfields(described) > 0;
    for (int i = 0; i < PQnfields(described) && binary; ++i)
        binary = m_pgSized.value(i) || pgBinaryReadable(PQftype(described, i)); // a size is an int4
    const QSqlRecord describedRecord = pgRecord(described);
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
        const bool outOfMemory = res && pgOwnFailure(res, pg);
        PQclear(res);
        endPgStream();
        if (outOfMemory)
            throw EValueOutOfMemory(error);
        raise(error.isEmpty() ? QStringLiteral("Unknown database error") : error);
    }
    // The first result holds the column descriptions (and the first row, if any).
    m_pgNext = res;
    m_pgStream = true;
    m_isQuery = true;
    // Sized columns keep the type of the values they stand for.
    readFieldDefs(m_pgSized.isEmpty() ? pgRecord(res) : describedRecord, QVariant());
    return true;
}

bool TUniQuery::fetchPgRow(QVariantList &row, bool lend)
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
        bool lent = false;
        for (int i = 0; i < count; ++i) {
            const char *raw = PQgetvalue(res, 0, i);
            const int length = PQgetlength(res, 0, i);
            const bool binary = PQfformat(res, i) == 1;
            if (PQgetisnull(res, 0, i)) {
                row << QVariant();
            } else if (lend && binary && PQftype(res, i) == 17 && length > 0) {
                // bytea in binary form is the value's bytes: no copy of them.
                row << QVariant(QByteArray::fromRawData(raw, length));
                lent = true;
            } else {
                row << pgValue(PQftype(res, i), raw, length, binary, m_options.ExactTimes);
            }
        }
        if (lent)
            m_pgRow = res;
        else
            PQclear(res);
        return true;
    }
    QString error;
    bool outOfMemory = false;
    if (status != PGRES_TUPLES_OK) {
        error = QString::fromUtf8(PQresultErrorMessage(res)).trimmed();
        outOfMemory = pgOwnFailure(res, m_pgConn);
    }
    PQclear(res);
    endPgStream();
    if (outOfMemory)
        throw EValueOutOfMemory(error);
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
