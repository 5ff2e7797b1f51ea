#include "platform/dac/DacOdbcStatement.h"
#include "platform/dac/DacFailure.h"

#include <sql.h>
#include <sqlext.h>

#include <QDateTime>
#include <QStringDecoder>
#include <QStringList>

#include <cstring>
#include <vector>

namespace dac {

namespace {

// The messages of the diagnostic records; their SQLSTATEs, ";"-separated, into states.
QString diagnostics(SQLSMALLINT type, SQLHANDLE handle, QString *states = nullptr)
{
    QStringList messages;
    for (SQLSMALLINT i = 1; i < 10; ++i) {
        SQLWCHAR state[8] = {0};
        SQLWCHAR text[2048] = {0};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        const SQLRETURN rc = SQLGetDiagRecW(type, handle, i, state, &native, text, 2047, &length);
        if (!SQL_SUCCEEDED(rc))
            break;
        const QString message = QString::fromUtf16(reinterpret_cast<const char16_t *>(text)).trimmed();
        if (!message.isEmpty() && !messages.contains(message))
            messages << message;
        if (states)
            *states += QString::fromUtf16(reinterpret_cast<const char16_t *>(state)) + u';';
    }
    return messages.join(u' ');
}

bool isBinarySqlType(SQLSMALLINT t)
{
    return t == SQL_BINARY || t == SQL_VARBINARY || t == SQL_LONGVARBINARY;
}

QString connectionInfo(SQLHDBC hdbc, SQLUSMALLINT what)
{
    SQLWCHAR text[512] = {0};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfoW(hdbc, what, text, sizeof(text) - sizeof(SQLWCHAR), &length)))
        return QString();
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(text)).trimmed();
}

bool isSqliteDriver(SQLHDBC hdbc)
{
    const QString driver = connectionInfo(hdbc, SQL_DRIVER_NAME).toLower();
    return driver.contains(u"sqlite3odbc") || driver.contains(u"sqliteodbc");
}

// What a driver does with a NUL character inside a wide text parameter that
// is bound with its exact length. Some drivers cut the text there and still
// report success, so such text is sent another way or refused up front.
TOdbcStatement::NulText nulTextHandling(SQLHDBC hdbc)
{
    const QString driver = connectionInfo(hdbc, SQL_DRIVER_NAME).toLower();
    // psqlodbc cuts at the NUL however the text is bound; PostgreSQL text
    // could not hold it anyway.
    if (driver.contains(u"psqlodbc"))
        return TOdbcStatement::NulText::Refuse;
    // The SQLite driver cuts wide text at the NUL but keeps narrow text of an
    // exact length whole; it takes narrow text as UTF-8.
    if (isSqliteDriver(hdbc))
        return TOdbcStatement::NulText::Utf8;
    return TOdbcStatement::NulText::Wide;
}

bool isCharacterSqlType(SQLSMALLINT t)
{
    return t == SQL_CHAR || t == SQL_VARCHAR || t == SQL_LONGVARCHAR || t == SQL_WCHAR || t == SQL_WVARCHAR
        || t == SQL_WLONGVARCHAR;
}

// SQLite's ODBC driver reports a column declared with a binary type name it
// does not know (longblob, bytea, binary(n)) as character data and hands its
// bytes out as "X'..'" text. Such a column is read as binary, as the
// program's own SQLite connection types it from the same declaration.
bool sqliteDeclaresBinary(const QString &declared)
{
    if (declared.trimmed().isEmpty())
        return false; // no type name to go by: the driver's type stands
    const TFieldType t = SqliteDeclaredType(declared, false).type;
    return t == ftBlob || t == ftBytes || t == ftVarBytes;
}

// MariaDB's driver cuts text at a NUL character when it hands it out as
// UTF-16, but gives the bytes whole; they are read as bytes where the
// connection sends results in UTF-8 (the usual case).
bool readsTextAsUtf8Bytes(SQLHDBC hdbc)
{
    if (!connectionInfo(hdbc, SQL_DRIVER_NAME).toLower().contains(u"maodbc"))
        return false;
    SQLHSTMT probe = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, hdbc, &probe)))
        return false;
    QString sql = QStringLiteral("SELECT @@character_set_results");
    QString charset;
    if (SQL_SUCCEEDED(SQLExecDirectW(probe, reinterpret_cast<SQLWCHAR *>(sql.data()), SQLINTEGER(sql.size())))
        && SQL_SUCCEEDED(SQLFetch(probe))) {
        SQLWCHAR text[64] = {0};
        SQLLEN ind = 0;
        if (SQL_SUCCEEDED(SQLGetData(probe, 1, SQL_C_WCHAR, text, sizeof(text) - sizeof(SQLWCHAR), &ind))
            && ind != SQL_NULL_DATA)
            charset = QString::fromUtf16(reinterpret_cast<const char16_t *>(text)).trimmed().toLower();
    }
    SQLFreeHandle(SQL_HANDLE_STMT, probe);
    return charset.startsWith(u"utf8");
}

} // namespace

TOdbcStatement::TOdbcStatement(void *hdbc, const QString &sql, bool prepare) : m_prepared(prepare), m_sql(sql)
{
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!hdbc || !SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(hdbc), &stmt)))
        throw EDatabaseError(QStringLiteral("Can not create an ODBC statement: the connection is not open"));
    m_stmt = stmt;
    m_nulText = nulTextHandling(static_cast<SQLHDBC>(hdbc));
    if (m_nulText == NulText::Refuse)
        m_dataSource = connectionInfo(static_cast<SQLHDBC>(hdbc), SQL_DATA_SOURCE_NAME);
    m_textAsUtf8Bytes = readsTextAsUtf8Bytes(static_cast<SQLHDBC>(hdbc));
    m_sqliteDriver = isSqliteDriver(static_cast<SQLHDBC>(hdbc));
    if (!prepare)
        return;
    QString text = sql;
    const SQLRETURN rc = SQLPrepareW(stmt, reinterpret_cast<SQLWCHAR *>(text.data()), SQLINTEGER(text.size()));
    if (!SQL_SUCCEEDED(rc)) {
        const QString message = diagnostics(SQL_HANDLE_STMT, stmt);
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        m_stmt = nullptr;
        throw EDatabaseError(message.isEmpty() ? QStringLiteral("The statement could not be prepared") : message);
    }
}

TOdbcStatement::~TOdbcStatement()
{
    if (m_stmt)
        SQLFreeHandle(SQL_HANDLE_STMT, static_cast<SQLHSTMT>(m_stmt));
}

int TOdbcStatement::PreparedColumnCount() const
{
    SQLSMALLINT columns = 0;
    if (!m_stmt || !SQL_SUCCEEDED(SQLNumResultCols(static_cast<SQLHSTMT>(m_stmt), &columns)))
        return 0;
    return columns;
}

QList<std::pair<QString, QString>> TOdbcStatement::PreparedBaseTables() const
{
    auto attribute = [this](int column, SQLUSMALLINT field) {
        SQLWCHAR buffer[512] = {0};
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(SQLColAttributeW(static_cast<SQLHSTMT>(m_stmt), SQLUSMALLINT(column), field, buffer,
                                            sizeof(buffer) - sizeof(SQLWCHAR), &length, nullptr)))
            return QString();
        return QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer));
    };
    QList<std::pair<QString, QString>> tables;
    for (int c = 1; c <= PreparedColumnCount(); ++c)
        tables.append({attribute(c, SQL_DESC_SCHEMA_NAME), attribute(c, SQL_DESC_BASE_TABLE_NAME)});
    return tables;
}

void TOdbcStatement::fail(const QString &what) const
{
    QString states;
    const QString message = diagnostics(SQL_HANDLE_STMT, static_cast<SQLHSTMT>(m_stmt), &states);
    // A broken link (SQLSTATE 08...) ends the run, not only this statement.
    RaiseDatabaseError(message.isEmpty() ? what : message, TProviderKind::ODBC, states);
}

QString TOdbcStatement::nulTextRefused(qsizetype parameter) const
{
    QString source = m_dataSource.isEmpty() ? QStringLiteral("This data source")
                                            : QStringLiteral("The data source \"%1\"").arg(m_dataSource);
    source += QStringLiteral(" (PostgreSQL)"); // only psqlodbc refuses, and it reaches nothing else
    return QStringLiteral("The text of parameter %1 holds a NUL character (U+0000). %2 cannot store a NUL "
                          "character in a text column; nothing was stored")
        .arg(parameter)
        .arg(source);
}

void TOdbcStatement::CloseCursor()
{
    if (m_stmt)
        SQLFreeStmt(static_cast<SQLHSTMT>(m_stmt), SQL_CLOSE);
    m_cursorOpen = false;
}

namespace {

// How one value goes to its parameter: its C and SQL types and its bytes.
struct TBinding {
    SQLSMALLINT cType = SQL_C_WCHAR;
    SQLSMALLINT sqlType = SQL_WVARCHAR;
    SQLULEN columnSize = 1;
    SQLSMALLINT digits = 0;
    const void *data = nullptr; // else the buffer's bytes
    SQLLEN dataSize = 0;
};

// A fixed-size value of its C type: the bytes of the struct or number.
template <typename T>
void bindFixed(TBinding &b, QByteArray &buf, SQLLEN &ind, const T &value, SQLSMALLINT c, SQLSMALLINT sql, SQLULEN size)
{
    buf = QByteArray(reinterpret_cast<const char *>(&value), sizeof(value));
    b.cType = c;
    b.sqlType = sql;
    b.columnSize = size;
    ind = 0;
}

void bindNull(int typeId, TBinding &b, QByteArray &buf, SQLLEN &ind)
{
    ind = SQL_NULL_DATA;
    if (typeId == QMetaType::QByteArray) {
        b.cType = SQL_C_BINARY;
        b.sqlType = SQL_VARBINARY;
    }
    buf = QByteArray(2, '\0');
}

void bindBytes(const QVariant &v, TBinding &b, QByteArray &buf, SQLLEN &ind)
{
    buf = v.toByteArray(); // shared, never written: the driver only reads input buffers
    b.cType = SQL_C_BINARY;
    b.sqlType = buf.size() > 8000 ? SQL_LONGVARBINARY : SQL_VARBINARY;
    b.columnSize = SQLULEN(qMax<qsizetype>(buf.size(), 1));
    ind = SQLLEN(buf.size());
    if (buf.isEmpty())
        buf = QByteArray(1, '\0'); // a valid pointer for an empty value
}

// Numbers, truth values, dates and times; false for a value of any other type.
bool bindFixedValue(const QVariant &v, TBinding &b, QByteArray &buf, SQLLEN &ind)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort: bindFixed(b, buf, ind, qint64(v.toLongLong()), SQL_C_SBIGINT, SQL_BIGINT, 19); return true;
    case QMetaType::Double:
    case QMetaType::Float: bindFixed(b, buf, ind, v.toDouble(), SQL_C_DOUBLE, SQL_DOUBLE, 15); return true;
    case QMetaType::Bool:
        bindFixed(b, buf, ind, static_cast<unsigned char>(v.toBool() ? 1 : 0), SQL_C_BIT, SQL_BIT, 1);
        return true;
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        bindFixed(b, buf, ind, SQL_DATE_STRUCT{SQLSMALLINT(d.year()), SQLUSMALLINT(d.month()), SQLUSMALLINT(d.day())},
                  SQL_C_TYPE_DATE, SQL_TYPE_DATE, 10);
        return true;
    }
    case QMetaType::QTime: {
        const QTime t = v.toTime();
        bindFixed(b, buf, ind,
                  SQL_TIME_STRUCT{SQLUSMALLINT(t.hour()), SQLUSMALLINT(t.minute()), SQLUSMALLINT(t.second())},
                  SQL_C_TYPE_TIME, SQL_TYPE_TIME, 8);
        return true;
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        const QDate d = dt.date();
        const QTime t = dt.time();
        bindFixed(b, buf, ind,
                  SQL_TIMESTAMP_STRUCT{SQLSMALLINT(d.year()), SQLUSMALLINT(d.month()), SQLUSMALLINT(d.day()),
                                       SQLUSMALLINT(t.hour()), SQLUSMALLINT(t.minute()), SQLUSMALLINT(t.second()),
                                       SQLUINTEGER(t.msec()) * 1000000u},
                  SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 23);
        b.digits = 3;
        return true;
    }
    default: return false;
    }
}

// Text as its own UTF-16, or as UTF-8 of its exact length where the driver
// would cut a wide text at a NUL; false where a NUL is refused.
bool bindText(const QString &s, TOdbcStatement::NulText nulText, TBinding &b, QByteArray &buf, SQLLEN &ind)
{
    if (nulText != TOdbcStatement::NulText::Wide && s.contains(QChar(u'\0'))) {
        if (nulText == TOdbcStatement::NulText::Refuse)
            return false;
        buf = s.toUtf8();
        b.cType = SQL_C_CHAR;
        b.sqlType = buf.size() > 8000 ? SQL_LONGVARCHAR : SQL_VARCHAR;
        b.columnSize = SQLULEN(buf.size());
        ind = SQLLEN(buf.size());
        return true;
    }
    b.sqlType = s.size() > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
    b.columnSize = SQLULEN(qMax<qsizetype>(s.size(), 1));
    ind = SQLLEN(s.size() * qsizetype(sizeof(char16_t))); // exact byte length, no terminator
    if (s.isEmpty()) {
        buf = QByteArray(2, '\0');
    } else {
        b.data = s.constData();
        b.dataSize = ind;
    }
    return true;
}

} // namespace

// Buffers live until the statement ran. Large values are bound where they
// are (the caller's bytes, the text's own UTF-16), not copied.
struct TOdbcStatement::TParameterBuffers {
    explicit TParameterBuffers(qsizetype count) : bytes(size_t(count)), texts(size_t(count)), indicators(size_t(count))
    {
    }
    std::vector<QByteArray> bytes;
    std::vector<QString> texts;
    std::vector<SQLLEN> indicators;
};

void TOdbcStatement::bindParameters(const QList<QVariant> &values, TParameterBuffers &buffers)
{
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QVariant &v = values.at(i);
        SQLLEN &ind = buffers.indicators[size_t(i)];
        QByteArray &buf = buffers.bytes[size_t(i)];
        TBinding b;
        if (v.isNull())
            bindNull(v.metaType().id(), b, buf, ind);
        else if (v.metaType().id() == QMetaType::QByteArray)
            bindBytes(v, b, buf, ind);
        else if (!bindFixedValue(v, b, buf, ind)
                 && !bindText(buffers.texts[size_t(i)] = v.toString(), m_nulText, b, buf, ind))
            throw EDatabaseError(nulTextRefused(i + 1));
        if (!b.data) {
            b.data = buf.constData();
            b.dataSize = SQLLEN(buf.size());
        }
        const SQLRETURN rc =
            SQLBindParameter(static_cast<SQLHSTMT>(m_stmt), SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, b.cType, b.sqlType,
                             b.columnSize, b.digits, const_cast<void *>(b.data), b.dataSize, &ind);
        if (!SQL_SUCCEEDED(rc))
            fail(QStringLiteral("Parameter %1 could not be bound").arg(i + 1));
    }
}

void TOdbcStatement::takeOutcome(bool readAll)
{
    SQLHSTMT stmt = static_cast<SQLHSTMT>(m_stmt);
    SQLSMALLINT columns = 0;
    SQLNumResultCols(stmt, &columns);
    if (columns <= 0) {
        SQLLEN count = -1;
        if (SQL_SUCCEEDED(SQLRowCount(stmt, &count)))
            m_rowsAffected = int(count);
        SQLFreeStmt(stmt, SQL_CLOSE);
        return;
    }
    describeResult();
    m_cursorOpen = true;
    if (readAll) {
        QVariantList row;
        while (FetchRow(row))
            m_rows << row;
    }
}

void TOdbcStatement::Execute(const QList<QVariant> &values, bool readAll)
{
    SQLHSTMT stmt = static_cast<SQLHSTMT>(m_stmt);
    CloseCursor();
    SQLFreeStmt(stmt, SQL_RESET_PARAMS);
    m_columns.clear();
    m_typeNames.clear();
    m_rows.clear();
    m_rowsAffected = -1;

    TParameterBuffers buffers(values.size());
    bindParameters(values, buffers);
    SQLRETURN rc;
    if (m_prepared) {
        rc = SQLExecute(stmt);
    } else {
        QString text = m_sql;
        rc = SQLExecDirectW(stmt, reinterpret_cast<SQLWCHAR *>(text.data()), SQLINTEGER(text.size()));
    }
    if (rc == SQL_NO_DATA) {
        m_rowsAffected = 0;
        return;
    }
    if (!SQL_SUCCEEDED(rc))
        fail(QStringLiteral("The statement failed"));
    takeOutcome(readAll);
}

void TOdbcStatement::ExecuteReadingAllResults()
{
    SQLHSTMT stmt = static_cast<SQLHSTMT>(m_stmt);
    CloseCursor();
    m_columns.clear();
    m_rows.clear();
    QString text = m_sql;
    SQLRETURN rc = SQLExecDirectW(stmt, reinterpret_cast<SQLWCHAR *>(text.data()), SQLINTEGER(text.size()));
    for (;;) {
        if (rc != SQL_NO_DATA && !SQL_SUCCEEDED(rc))
            fail(QStringLiteral("The statement failed"));
        rc = SQLMoreResults(stmt);
        if (rc == SQL_NO_DATA)
            break;
    }
    SQLFreeStmt(stmt, SQL_CLOSE);
}

void TOdbcStatement::readLaterResults()
{
    SQLHSTMT stmt = static_cast<SQLHSTMT>(m_stmt);
    for (;;) {
        const SQLRETURN rc = SQLMoreResults(stmt);
        if (rc == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(rc)) {
            QString states;
            const QString message = diagnostics(SQL_HANDLE_STMT, stmt, &states);
            // A driver without SQLMoreResults has no later results to tell of
            // (some fail it without a diagnostic record).
            if (states.isEmpty() || states.contains(QLatin1String("IM001")) || states.contains(QLatin1String("HYC00")))
                break;
            SQLFreeStmt(stmt, SQL_CLOSE);
            RaiseDatabaseError(message.isEmpty() ? QStringLiteral("A later result of the statement failed") : message,
                               TProviderKind::ODBC, states);
        }
        SQLSMALLINT columns = 0;
        SQLNumResultCols(stmt, &columns);
        SQLRETURN fetched = SQL_SUCCESS;
        while (columns > 0 && SQL_SUCCEEDED(fetched = SQLFetch(stmt))) {}
        if (columns > 0 && fetched != SQL_NO_DATA)
            fail(QStringLiteral("Reading a later result of the statement failed"));
    }
    SQLFreeStmt(stmt, SQL_CLOSE);
}

void TOdbcStatement::describeResult()
{
    SQLHSTMT stmt = static_cast<SQLHSTMT>(m_stmt);
    SQLSMALLINT count = 0;
    SQLNumResultCols(stmt, &count);
    for (SQLSMALLINT c = 1; c <= count; ++c) {
        SQLWCHAR name[512] = {0};
        SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        if (!SQL_SUCCEEDED(
                SQLDescribeColW(stmt, SQLUSMALLINT(c), name, 511, &nameLength, &type, &size, &digits, &nullable)))
            fail(QStringLiteral("The result could not be described"));
        SQLWCHAR typeName[128] = {0};
        SQLSMALLINT typeNameLength = 0;
        QString driverTypeName;
        if (SQL_SUCCEEDED(SQLColAttributeW(stmt, SQLUSMALLINT(c), SQL_DESC_TYPE_NAME, typeName,
                                           sizeof(typeName) - sizeof(SQLWCHAR), &typeNameLength, nullptr)))
            driverTypeName = QString::fromUtf16(reinterpret_cast<const char16_t *>(typeName)).trimmed();
        m_typeNames << driverTypeName;
        // Read as bytes: the driver turns its "X'..'" form back into them.
        if (m_sqliteDriver && isCharacterSqlType(type) && sqliteDeclaresBinary(driverTypeName))
            type = SQL_LONGVARBINARY;
        QSqlField field(QString::fromUtf16(reinterpret_cast<const char16_t *>(name)),
                        QMetaType(isBinarySqlType(type) ? QMetaType::QByteArray : QMetaType::QString));
        field.setSqlType(type);
        field.setLength(size > 0 && size < SQLULEN(std::numeric_limits<int>::max()) ? int(size) : -1);
        field.setRequiredStatus(nullable == SQL_NO_NULLS ? QSqlField::Required : QSqlField::Optional);
        m_columns << field;
    }
}

bool TOdbcStatement::FetchRow(QVariantList &row)
{
    row.clear();
    if (!m_cursorOpen)
        return false;
    SQLHSTMT stmt = static_cast<SQLHSTMT>(m_stmt);
    const SQLSMALLINT count = SQLSMALLINT(m_columns.size());
    {
        const SQLRETURN rc = SQLFetch(stmt);
        if (rc == SQL_NO_DATA) {
            m_cursorOpen = false;
            readLaterResults();
            return false;
        }
        if (!SQL_SUCCEEDED(rc))
            fail(QStringLiteral("Reading the result failed"));
        row.reserve(count);
        for (SQLSMALLINT c = 1; c <= count; ++c) {
            const SQLSMALLINT sqlType = SQLSMALLINT(m_columns.at(c - 1).typeID());
            const bool utf8 = m_textAsUtf8Bytes && isCharacterSqlType(sqlType);
            const bool binary = utf8 || isBinarySqlType(sqlType);
            // Text is gathered as UTF-16 units straight into its string, copied as is:
            // fromUtf16 would take a leading byte-order mark away.
            QByteArray bytes;
            QString text;
            bool isNull = false;
            char chunk[65536];
            for (bool first = true;; first = false) {
                SQLLEN ind = 0;
                const SQLRETURN g =
                    SQLGetData(stmt, SQLUSMALLINT(c), binary ? SQL_C_BINARY : SQL_C_WCHAR, chunk, sizeof(chunk), &ind);
                if (g == SQL_NO_DATA)
                    break;
                if (!SQL_SUCCEEDED(g))
                    fail(QStringLiteral("Reading a value failed"));
                if (ind == SQL_NULL_DATA) {
                    isNull = true;
                    break;
                }
                // A full chunk (minus a text terminator) or the rest.
                qsizetype got;
                if (g == SQL_SUCCESS_WITH_INFO && (ind == SQL_NO_TOTAL || ind >= SQLLEN(sizeof(chunk)))) {
                    got = binary ? qsizetype(sizeof(chunk)) : qsizetype(sizeof(chunk)) - 2;
                    // The first call tells the whole length when the driver knows it.
                    if (first && ind != SQL_NO_TOTAL) {
                        if (binary)
                            bytes.reserve(qsizetype(ind));
                        else
                            text.reserve(qsizetype(ind) / 2);
                    }
                } else {
                    got = qsizetype(ind);
                }
                if (binary)
                    bytes.append(chunk, got);
                else
                    text.append(reinterpret_cast<const QChar *>(chunk), got / 2);
                if (g == SQL_SUCCESS)
                    break;
            }
            if (isNull)
                row << QVariant();
            else if (utf8) {
                // A leading byte-order mark stays part of the text.
                QStringDecoder decode(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
                row << QString(decode(bytes));
            } else if (binary)
                row << bytes;
            else
                row << (text.isNull() ? QStringLiteral("") : text); // empty, not NULL
        }
    }
    return true;
}

} // namespace dac
