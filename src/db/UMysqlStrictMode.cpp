/*
 * Turns strict SQL mode on for a MySQL session for the object's lifetime and puts the former mode
 * back once.
 */
#include "db/UMysqlStrictMode.h"

#include "platform/dac/UniConnection.h"
#include "platform/dac/UniQuery.h"

TMysqlStrictMode::TMysqlStrictMode(TUniConnection *connection) : m_connection(connection)
{
    // Other kinds return here with m_restore false, so Restore and the destructor do nothing.
    if (!m_connection->Kind().CutsLongValuesUnlessStrict())
        return;
    TUniQuery q(m_connection);
    q.SetSQL(QStringLiteral("select @@session.sql_mode"));
    q.Open();
    const QString mode = q.Eof() ? QString() : q.Fields()[0].AsString().trimmed();
    q.Close();
    // STRICT_TRANS_TABLES or STRICT_ALL_TABLES: a single-row statement fails either way.
    if (mode.contains(QStringLiteral("STRICT_"), Qt::CaseInsensitive))
        return;
    // Example: "NO_ENGINE_SUBSTITUTION" becomes "NO_ENGINE_SUBSTITUTION,STRICT_ALL_TABLES"; an
    // empty mode gets the flag alone.
    const QString strict =
        mode.isEmpty() ? QStringLiteral("STRICT_ALL_TABLES") : mode + QStringLiteral(",STRICT_ALL_TABLES");
    m_connection->ExecSQL(QStringLiteral("set session sql_mode = '%1'").arg(strict));
    m_before = mode;
    m_restore = true;
}

TMysqlStrictMode::~TMysqlStrictMode()
{
    Restore();
}

void TMysqlStrictMode::Restore()
{
    if (!m_restore)
        return;
    // Cleared before the statement, so a failed or repeated call never runs it twice.
    m_restore = false;
    try {
        m_connection->ExecSQL(QStringLiteral("set session sql_mode = '%1'").arg(m_before));
    } catch (const std::exception &) {
        // Only a broken connection refuses it, and the session's mode is gone with it.
    }
}
