#include "platform/dac/UniReadOnlyGuard.h"

#include "platform/Exceptions.h"
#include "platform/dac/UniConnection.h"
#include "platform/dac/UniQuery.h"

#include <libpq-fe.h>
#include <mysql.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

namespace {

const QString OpenTransaction =
    QStringLiteral("The export was not run: a transaction is open on the connection, and an export reads in a "
                   "read-only transaction of its own. Commit or roll back the open transaction first.");

void ExecOnHandle(sqlite3 *db, const QString &sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        const QString message = QString::fromUtf8(error ? error : sqlite3_errmsg(db));
        sqlite3_free(error);
        throw EDatabaseError(message + QStringLiteral(" (") + sql + u')');
    }
}

QString ValueOnHandle(sqlite3 *db, const QString &sql)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
        throw EDatabaseError(QString::fromUtf8(sqlite3_errmsg(db)) + QStringLiteral(" (") + sql + u')');
    QString value;
    if (sqlite3_step(stmt) == SQLITE_ROW)
        value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return value;
}

}

TReadOnlyGuard::~TReadOnlyGuard()
{
    try {
        End();
    } catch (const Exception &) {
    }
}

void TReadOnlyGuard::Begin()
{
    if (m_active || !m_connection)
        return;
    m_active = true;
    try {
        if (m_connection->SqliteHandle())
            BeginSqlite();
        else if (m_connection->PostgresHandle()) {
            // A result still being read keeps the connection busy: read it first.
            m_connection->keepPendingResults();
            BeginPostgres();
        } else if (st_mysql *my = m_connection->MysqlHandle()) {
            m_connection->keepPendingResults();
            BeginMysql((my->server_status & SERVER_STATUS_IN_TRANS) != 0);
        } else if (void *hdbc = m_connection->OdbcHandle()) {
            BeginOdbc(hdbc);
        } else if (m_connection->Connected()) {
            throw EDatabaseError(QStringLiteral("A %1 connection can not be made read-only, so nothing is read on it")
                                     .arg(m_connection->ProviderName()));
        }
    } catch (...) {
        try {
            End();
        } catch (const Exception &) { // the failure of Begin is the one to tell
        }
        throw;
    }
}

void TReadOnlyGuard::BeginSqlite()
{
    // Past the DBF statement hook: its tables are SQLite's virtual tables.
    m_onSqliteHandle = true;
    const QString previous = Value(QStringLiteral("PRAGMA query_only"));
    Run(QStringLiteral("PRAGMA query_only = 1"),
        QStringLiteral("PRAGMA query_only = ") + (previous.isEmpty() ? QStringLiteral("0") : previous));
}

void TReadOnlyGuard::BeginPostgres()
{
    if (PQtransactionStatus(m_connection->PostgresHandle()) == PQTRANS_IDLE) {
        Run(QStringLiteral("BEGIN TRANSACTION READ ONLY"), QStringLiteral("ROLLBACK"));
        return;
    }
    // Inside the user's transaction: read-only up to the savepoint, which
    // gives the transaction back as it was.
    Run(QStringLiteral("SAVEPOINT qv_export_read_only"), QStringLiteral("RELEASE SAVEPOINT qv_export_read_only"));
    Run(QStringLiteral("SET LOCAL transaction_read_only = on"),
        QStringLiteral("ROLLBACK TO SAVEPOINT qv_export_read_only"));
}

void TReadOnlyGuard::BeginMysql(bool inTransaction)
{
    // START TRANSACTION would commit the open transaction.
    if (inTransaction)
        throw Exception(OpenTransaction);
    QString previous;
    try {
        previous = Value(QStringLiteral("SELECT @@session.tx_read_only"));
    } catch (const Exception &) { // MySQL 8 knows the variable by its new name only
        previous = Value(QStringLiteral("SELECT @@session.transaction_read_only"));
    }
    // The session too: a statement that commits implicitly (DDL in a
    // procedure) would leave the read-only transaction behind.
    Run(QStringLiteral("SET SESSION TRANSACTION READ ONLY"),
        previous == u"1" ? QString() : QStringLiteral("SET SESSION TRANSACTION READ WRITE"));
    Run(QStringLiteral("START TRANSACTION READ ONLY"), QStringLiteral("ROLLBACK"));
}

void TReadOnlyGuard::BeginOdbc(void *hdbc)
{
    const auto h = static_cast<SQLHDBC>(hdbc);
    SQLULEN mode = SQL_MODE_READ_WRITE;
    if (SQL_SUCCEEDED(SQLGetConnectAttr(h, SQL_ATTR_ACCESS_MODE, &mode, 0, nullptr))
        && SQL_SUCCEEDED(
            SQLSetConnectAttr(h, SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0))) {
        m_odbcHandle = hdbc;
        m_restoreAccessMode = true;
        m_accessMode = quintptr(mode);
    }
    // Most drivers take the access mode as a hint only: the back ends known
    // here (as the connection identified them) are told in their own words.
    const TSqlDialect backEnd = m_connection->ScriptDialect();
    if (backEnd == TSqlDialect::PostgreSQL) {
        const QString previous = Value(QStringLiteral("SHOW default_transaction_read_only"));
        Run(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"),
            QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ")
                + (previous == u"on" ? QStringLiteral("ONLY") : QStringLiteral("WRITE")));
        // Off here means a transaction of the user's is open, and it writes.
        if (Value(QStringLiteral("SHOW transaction_read_only")) != u"on")
            throw Exception(OpenTransaction);
    } else if (backEnd == TSqlDialect::MySQL) {
        bool inTransaction = false;
        try {
            inTransaction = Value(QStringLiteral("SELECT @@in_transaction")) == u"1";
        } catch (const Exception &) { // MariaDB has it; MySQL does not
        }
        BeginMysql(inTransaction);
    } else if (backEnd == TSqlDialect::SQLite) {
        const QString previous = Value(QStringLiteral("PRAGMA query_only"));
        Run(QStringLiteral("PRAGMA query_only = 1"),
            QStringLiteral("PRAGMA query_only = ") + (previous.isEmpty() ? QStringLiteral("0") : previous));
    }
}

void TReadOnlyGuard::Run(const QString &sql, const QString &undo)
{
    if (m_onSqliteHandle)
        ExecOnHandle(m_connection->SqliteHandle(), sql);
    else
        m_connection->ExecSQL(sql);
    if (!undo.isEmpty())
        m_undo << undo;
}

QString TReadOnlyGuard::Value(const QString &sql)
{
    if (m_onSqliteHandle)
        return ValueOnHandle(m_connection->SqliteHandle(), sql);
    TUniQuery query(m_connection);
    query.SetSQL(sql);
    query.Open();
    const QString value = query.Eof() ? QString() : query.Fields()[0].AsString().trimmed();
    query.Close();
    return value;
}

void TReadOnlyGuard::RunUndo(const QString &sql, QString &firstError)
{
    try {
        if (m_onSqliteHandle)
            ExecOnHandle(m_connection->SqliteHandle(), sql);
        else
            m_connection->ExecSQL(sql);
    } catch (const Exception &e) {
        // A lost connection took its session, and what was set on it, along.
        if (!IsRunFatal(e) && firstError.isEmpty())
            firstError = e.message();
    }
}

void TReadOnlyGuard::End()
{
    if (!m_active)
        return;
    m_active = false;
    QString firstError;
    while (!m_undo.isEmpty())
        RunUndo(m_undo.takeLast(), firstError);
    if (m_restoreAccessMode) {
        m_restoreAccessMode = false;
        if (!SQL_SUCCEEDED(SQLSetConnectAttr(static_cast<SQLHDBC>(m_odbcHandle), SQL_ATTR_ACCESS_MODE,
                                             reinterpret_cast<SQLPOINTER>(m_accessMode), 0))
            && firstError.isEmpty())
            firstError = QStringLiteral("the ODBC access mode could not be set back to read-write");
    }
    m_onSqliteHandle = false;
    if (!firstError.isEmpty())
        throw EDatabaseError(QStringLiteral("The connection could not be set back after the read-only export: ")
                             + firstError);
}

bool TReadOnlyGuard::RefusedWrite() const
{
    sqlite3 *db = m_onSqliteHandle && m_connection ? m_connection->SqliteHandle() : nullptr;
    return db && (sqlite3_errcode(db) & 0xFF) == SQLITE_READONLY;
}
