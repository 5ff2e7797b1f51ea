/*
 * Makes a connection refuse writes while an export reads, then sets it back. Begin hands the guard
 * to the connection kind's BeginReadOnly, which calls back through Run, Value, AtEnd,
 * OnSqliteHandle or RefuseOpenTransaction. Each undo is queued, and End runs the queue last first.
 * Once OnSqliteHandle is called, Exec and Value go straight to the SQLite handle instead of
 * through the connection.
 */
#include "platform/dac/UniReadOnlyGuard.h"

#include "platform/Exceptions.h"
#include "platform/dac/UniConnection.h"
#include "platform/dac/UniQuery.h"

#include <sqlite3.h>

namespace {

const QString OpenTransaction =
    QStringLiteral("The export was not run: a transaction is open on the connection, and an export reads in a "
                   "read-only transaction of its own. Commit or roll back the open transaction first.");

void ExecOnHandle(sqlite3 *db, const QString &sql)
{
    char *error = nullptr;
    // SQLite allocates the message it writes into error, so it is freed with sqlite3_free; when
    // none was given, sqlite3_errmsg supplies the text.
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
    // Only the first column of the first row is read; with no row the result is an empty string.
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
    // Set before BeginReadOnly, so that if it throws, End still runs the undo steps queued up to
    // that point; an unconnected connection stays active with nothing to undo.
    m_active = true;
    if (!m_connection->Connected())
        return;
    try {
        m_connection->Kind().BeginReadOnly(*m_connection, *this);
    } catch (...) {
        try {
            End();
        } catch (const Exception &) { // the failure of Begin is the one to tell
        }
        throw;
    }
}

void TReadOnlyGuard::RefuseOpenTransaction()
{
    throw Exception(OpenTransaction);
}

void TReadOnlyGuard::AtEnd(std::function<void()> undo)
{
    m_undo << std::move(undo);
}

void TReadOnlyGuard::Run(const QString &sql, const QString &undo)
{
    Exec(sql);
    // An empty undo queues nothing, so End leaves that setting as it is.
    if (!undo.isEmpty())
        AtEnd([this, undo] { Exec(undo); });
}

void TReadOnlyGuard::Exec(const QString &sql)
{
    if (m_onSqliteHandle)
        ExecOnHandle(m_connection->SqliteHandle(), sql);
    else
        m_connection->ExecSQL(sql);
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

void TReadOnlyGuard::RunUndo(const std::function<void()> &undo, QString &firstError)
{
    try {
        undo();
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
    // Every step runs even after one fails, so the other settings still go back.
    while (!m_undo.isEmpty())
        RunUndo(m_undo.takeLast(), firstError);
    m_onSqliteHandle = false;
    if (!firstError.isEmpty())
        throw EDatabaseError(QStringLiteral("The connection could not be set back after the read-only export: ")
                             + firstError);
}

bool TReadOnlyGuard::RefusedWrite() const
{
    sqlite3 *db = m_onSqliteHandle && m_connection ? m_connection->SqliteHandle() : nullptr;
    // The mask reduces an extended result code to its primary code, so any read-only variant
    // counts as a refused write.
    return db && (sqlite3_errcode(db) & 0xFF) == SQLITE_READONLY;
}
