// Reading a query's result: field description, rows from the Qt driver
// (raw values where its decoding loses bytes), navigation and counting.
#include "platform/dac/DacInternal.h"
#include "platform/dac/DacOdbcStatement.h"
#include "platform/dac/UniQuery.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>

#include <libpq-fe.h>
#include <mysql.h>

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
        if (handle.isValid()
            && (qstrcmp(handle.typeName(), "pg_result*") == 0 || qstrcmp(handle.typeName(), "PGresult*") == 0))
            pg = *static_cast<PGresult *const *>(handle.constData());
    } else if (kind == TProviderKind::MySQL && m_parsed.positions.isEmpty() && m_query->result()) {
        // Statements without parameters are not prepared: the handle is the
        // buffered result, positioned on the current row.
        const QVariant handle = m_query->result()->handle();
        if (handle.isValid()
            && (qstrcmp(handle.typeName(), "MYSQL_RES*") == 0 || qstrcmp(handle.typeName(), "st_mysql_res*") == 0)) {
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
        if (kind == TProviderKind::MySQL && value.typeId() == QMetaType::QByteArray
            && (IsStringFieldType(m_fields[i].DataType()) || IsTextBlobFieldType(m_fields[i].DataType())))
            value = dac::MysqlText(value.toByteArray());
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
            if (raw && myLengths[i] >= 3 && qstrncmp(raw, "\xEF\xBB\xBF", 3) == 0
                && !value.toString().startsWith(QChar(0xFEFF)))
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
    for (int i = 0; i < m_fields.Count(); ++i) {
        QVariant value = i < row.size() ? std::move(row[i]) : QVariant();
        if (m_pgSized.value(i) && !value.isNull())
            m_fields[i].setSizeOnly(value.toLongLong()); // the server gave its size, not the value
        else
            m_fields[i].setValue(std::move(value));
    }
}

void TUniQuery::clearValues()
{
    for (int i = 0; i < m_fields.Count(); ++i)
        m_fields[i].setValue(QVariant());
    // No field borrows from the row's result any more.
    PQclear(m_pgRow);
    m_pgRow = nullptr;
}

void TUniQuery::Next()
{
    if (!m_active || m_eof)
        return;
    if (m_liteStmt && !m_buffered) {
        // Fills every field itself (each value replaced before the next is read).
        if (fetchSqliteRow()) {
            ++m_recNo;
            return;
        }
        m_eof = true;
        clearValues();
        return;
    }
    // The current row's values go before the next row comes: a large value
    // is never held twice, once from each row.
    clearValues();
    QVariantList row;
    bool found;
    if (m_buffered) {
        found = m_bufferPos < m_buffer.size();
        if (found)
            row = std::exchange(m_buffer[m_bufferPos++], QVariantList()); // the buffer lets go of the values
    } else if (m_odbc) {
        try {
            found = m_odbc->FetchRow(row);
        } catch (const Exception &) {
            // A later result's error: the rows are over.
            m_eof = !m_odbc->CursorOpen();
            throw;
        }
    } else if (m_myStream) {
        found = fetchMysqlRow(row);
    } else if (m_pgStream) {
        found = fetchPgRow(row, m_options.LendRowValues);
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
    // Inside a PostgreSQL transaction a count that fails would abort it, and
    // the statement itself could no longer run: the count gets a savepoint.
    pg_conn *pg = m_connection->PostgresHandle();
    const bool savepoint = pg && PQtransactionStatus(pg) == PQTRANS_INTRANS;
    QSqlQuery frame(m_connection->SqlDatabase());
    if (savepoint && !frame.exec(QStringLiteral("SAVEPOINT qv_count"))) {
        m_countError = dac::ErrorText(frame.lastError());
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
    if (savepoint) {
        count.finish();
        if (!m_countKnown)
            frame.exec(QStringLiteral("ROLLBACK TO SAVEPOINT qv_count"));
        frame.exec(QStringLiteral("RELEASE SAVEPOINT qv_count"));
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
