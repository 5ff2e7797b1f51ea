// Forward-only SQLite selects whose large objects are wanted as sizes only:
// the statement is stepped here, so a large value is neither copied by the
// driver nor, where only its length is asked, loaded by SQLite. Values of
// the other columns come as the Qt driver gives them.
#include "platform/dac/DacInternal.h"
#include "platform/dac/UniQuery.h"

#include <QSqlField>

#include <sqlite3.h>

namespace {

// The value the Qt driver gives for the statement's column.
QVariant liteValue(sqlite3_stmt *stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_NULL: return QVariant();
    case SQLITE_INTEGER: return QVariant(qlonglong(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(stmt, column));
    case SQLITE_BLOB: {
        const void *data = sqlite3_column_blob(stmt, column);
        return QVariant(QByteArray(static_cast<const char *>(data), sqlite3_column_bytes(stmt, column)));
    }
    default: {
        const void *text = sqlite3_column_text16(stmt, column);
        return QVariant(
            QString(static_cast<const QChar *>(text), sqlite3_column_bytes16(stmt, column) / int(sizeof(QChar))));
    }
    }
}

// The type the Qt driver gives a column without a declared type: that of its first value.
QMetaType liteExpressionType(int storageClass)
{
    switch (storageClass) {
    case SQLITE_INTEGER: return QMetaType(QMetaType::Int);
    case SQLITE_FLOAT: return QMetaType(QMetaType::Double);
    case SQLITE_BLOB: return QMetaType(QMetaType::QByteArray);
    case SQLITE_TEXT: return QMetaType(QMetaType::QString);
    default: return QMetaType();
    }
}

} // namespace

bool TUniQuery::startSqliteStream()
{
    const TProviderKind kind = m_connection->ProviderKind();
    if ((kind != TProviderKind::SQLite && kind != TProviderKind::DBF) || !m_options.UniDirectional
        || !m_options.LobSizesOnly || !m_parsed.positions.isEmpty())
        return false;
    sqlite3 *db = m_connection->SqliteHandle();
    if (!db)
        return false;
    const QByteArray sql = m_parsed.text.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    const char *tail = nullptr;
    // Anything but one statement that returns rows (several statements, a
    // text that does not compile) runs as the driver runs it, which also
    // reports its errors in its own words.
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, &tail) != SQLITE_OK || !stmt) {
        sqlite3_finalize(stmt);
        return false;
    }
    const bool oneStatement = !tail || QByteArray(tail).trimmed().isEmpty() || QByteArray(tail).trimmed() == ";";
    if (!oneStatement || sqlite3_column_count(stmt) == 0 || !sqlite3_stmt_readonly(stmt)) {
        sqlite3_finalize(stmt);
        return false;
    }
    // Stepped once, as the driver does: a column without a declared type
    // takes the type of its first value.
    const int rc = sqlite3_step(stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(stmt);
        raise(message, QString::number(rc));
    }
    m_liteStmt = stmt;
    m_liteStepped = rc == SQLITE_ROW;
    m_isQuery = true;
    const bool wide = m_connection->SpecificOptions().BoolValue(QStringLiteral("UseUnicode"));
    m_fields.clear();
    m_liteLobs.clear();
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        const QString name = QString::fromUtf8(sqlite3_column_name(stmt, i)).remove(u'"');
        const char *declared = sqlite3_column_decltype(stmt, i);
        const QMetaType valueType =
            declared ? QMetaType() : liteExpressionType(m_liteStepped ? sqlite3_column_type(stmt, i) : -1);
        QSqlField column(name, valueType);
        const dac::TColumnType type = declared ? dac::SqliteDeclaredType(QString::fromUtf8(declared), wide)
                                               : dac::DescribeColumn(kind, column, QVariant(), i, wide);
        addField(column, type);
        m_liteLobs << IsBlobFieldType(type.type);
    }
    return true;
}

bool TUniQuery::fetchSqliteRow()
{
    if (!m_liteStmt)
        return false;
    if (!m_liteStepped) {
        const int rc = sqlite3_step(m_liteStmt);
        if (rc == SQLITE_DONE) {
            endSqliteStream();
            return false;
        }
        if (rc != SQLITE_ROW) {
            const QString message = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(m_liteStmt)));
            endSqliteStream();
            raise(message, QString::number(rc));
        }
    }
    m_liteStepped = false;
    for (int i = 0; i < m_fields.Count(); ++i) {
        // SQLite tells the size without a copy; the value is copied only when asked for.
        if (m_liteLobs.at(i) && sqlite3_column_type(m_liteStmt, i) != SQLITE_NULL)
            m_fields[i].setSizeOnly(sqlite3_column_bytes(m_liteStmt, i));
        else
            m_fields[i].setValue(liteValue(m_liteStmt, i));
    }
    return true;
}

void TUniQuery::endSqliteStream()
{
    sqlite3_finalize(m_liteStmt);
    m_liteStmt = nullptr;
    m_liteStepped = false;
}

QVariant TUniQuery::FetchValue(int index)
{
    if (index < 0 || index >= m_fields.Count())
        raise(QStringLiteral("Field index %1 out of range").arg(index));
    if (m_fields[index].SizeOnly()) {
        if (m_liteStmt && m_active && !m_eof)
            return liteValue(m_liteStmt, index);
        // The server gave the size alone: no value to hand out as if it were it.
        raise(QStringLiteral("Only the size of field \"%1\" was read").arg(m_fields[index].FieldName()));
    }
    return m_fields[index].Value();
}
