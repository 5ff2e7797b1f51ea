#include "platform/dac/DacFailure.h"

#include "platform/Exceptions.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <cerrno>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace dac {

namespace {

bool IsFatalSqlState(const QString &state)
{
    // 08: connection exception; 57P01..57P03: the server ends or refuses the
    // session; 53100: disk full; 25P02: the transaction is already aborted.
    return state.startsWith(QLatin1String("08")) || state == QLatin1String("57P01") || state == QLatin1String("57P02")
        || state == QLatin1String("57P03") || state == QLatin1String("53100") || state == QLatin1String("25P02");
}

bool IsFatalMysqlError(int code)
{
    switch (code) {
    case 1021: // ER_DISK_FULL
    case 1053: // ER_SERVER_SHUTDOWN
    case 1114: // ER_RECORD_FILE_FULL: the table is full
    case 1213: // ER_LOCK_DEADLOCK: InnoDB rolled the transaction back
    case 1927: // ER_CONNECTION_KILLED
    case 2006: // CR_SERVER_GONE_ERROR
    case 2013: // CR_SERVER_LOST
    case 2055: // CR_SERVER_LOST_EXTENDED
        return true;
    default: return false;
    }
}

bool IsFatalSqliteCode(int code)
{
    switch (code & 0xFF) { // extended codes carry the primary one in the low byte
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return true;
    default: return false;
    }
}

bool IsFatalCode(TProviderKind kind, const QString &nativeCode)
{
    const QString code = nativeCode.trimmed();
    if (code.isEmpty())
        return false;
    bool isNumber = false;
    const int number = code.toInt(&isNumber);
    switch (kind) {
    case TProviderKind::MySQL: return isNumber && IsFatalMysqlError(number);
    case TProviderKind::SQLite:
    case TProviderKind::DBF: return isNumber && IsFatalSqliteCode(number);
    default:
        // SQLSTATEs; the ODBC layer may hand several, one per diagnostic record.
        for (const QString &state : code.split(u';', Qt::SkipEmptyParts))
            if (IsFatalSqlState(state.trimmed()))
                return true;
        return false;
    }
}

bool IsConnectionBroken(const TUniConnection &connection)
{
    if (!connection.Connected())
        return false; // never opened or closed on purpose: not a failure of the run
    if (!connection.SqlDatabase().isOpen())
        return true;
    if (pg_conn *pg = connection.PostgresHandle())
        return PQstatus(pg) == CONNECTION_BAD;
    if (sqlite3 *db = connection.SqliteHandle())
        // SQLite ends the transaction itself on some errors (a full disk among them).
        return connection.OwnTransactionOpen() && sqlite3_get_autocommit(db) != 0;
    return false;
}

}

TFailureReach ClassifyFailure(TProviderKind kind, const QString &nativeCode, const TUniConnection *connection)
{
    if (IsFatalCode(kind, nativeCode))
        return TFailureReach::Run;
    if (connection && IsConnectionBroken(*connection))
        return TFailureReach::Run;
    return TFailureReach::Item;
}

TFailureReach ClassifyFileFailure(int error)
{
    switch (error) {
    case ENOSPC:
    case EIO:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return TFailureReach::Run;
    default: return TFailureReach::Item;
    }
}

void RaiseDatabaseError(const QString &message, TProviderKind kind, const QString &nativeCode,
                        const TUniConnection *connection)
{
    const QString text = connection ? connection->ExplainFailure(message) : message;
    if (ClassifyFailure(kind, nativeCode, connection) == TFailureReach::Run)
        throw EFatalDatabaseError(text);
    throw EDatabaseError(text);
}

void RaiseDatabaseError(const QString &message, const QString &nativeCode, const TUniConnection *connection)
{
    RaiseDatabaseError(message, connection ? connection->ProviderKind() : TProviderKind::Unknown, nativeCode,
                       connection);
}

void RaiseDatabaseError(const QString &message, const QSqlError &error, const TUniConnection *connection)
{
    // The driver refuses a statement on a connection it knows is gone without
    // any error text: the statement is not the cause, the connection's last
    // failure is.
    if (error.type() == QSqlError::NoError && connection && IsConnectionBroken(*connection)) {
        pg_conn *pg = connection->PostgresHandle();
        const QString last = pg ? QString::fromUtf8(PQerrorMessage(pg)).trimmed() : QString();
        RaiseDatabaseError(last.isEmpty() ? QStringLiteral("The connection to the database server is lost.")
                                          : QStringLiteral("The connection to the database server is lost: ") + last,
                           error.nativeErrorCode(), connection);
    }
    RaiseDatabaseError(message, error.nativeErrorCode(), connection);
}

void RaiseFileError(const QString &message, int error)
{
    if (ClassifyFileFailure(error) == TFailureReach::Run)
        throw EFatalInOutError(message);
    throw EInOutError(message);
}

}
