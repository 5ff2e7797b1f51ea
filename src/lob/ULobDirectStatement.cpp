/*
 * Picks the direct statement for a live connection: SQLite when the connection keeps values in
 * place and gives a handle, otherwise PostgreSQL when a handle can be taken from it, otherwise
 * nullptr.
 */
#include "lob/ULobDirectStatement.h"

#include "lob/UPgLobStatement.h"
#include "lob/USqliteLobStatement.h"
#include "platform/Exceptions.h"
#include "platform/dac/UniConnection.h"

std::unique_ptr<TLobDirectStatement> TLobDirectStatement::Create(TUniConnection *connection)
{
    if (!connection || !connection->Connected())
        return nullptr;
    if (connection->Kind().ValuesInPlace()) {
        if (sqlite3 *handle = connection->SqliteHandle())
            return std::make_unique<TSqliteLobStatement>(handle);
    }
    if (pg_conn *handle = TPgLobStatement::HandleOf(connection))
        return std::make_unique<TPgLobStatement>(handle);
    return nullptr;
}

// Statements that cannot queue rows keep this; only a subclass that queues replaces it.
void TLobDirectStatement::Send(const QList<Param> &, int)
{
    throw EDatabaseError(QStringLiteral("This statement cannot queue rows"));
}
