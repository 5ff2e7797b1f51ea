/*
 * Finds the schema or database and the base table behind each column a query's result would have,
 * without running the query. DescribeResultOrigins picks a branch by the first native handle the
 * connection gives: SQLite, PostgreSQL, MySQL, then ODBC. Each branch prepares the text on that
 * handle and reads the driver's column metadata. A failed preparation raises a database error, and
 * columns not drawn from a table are left with empty names.
 */
#include "platform/dac/DacResultOrigin.h"

#include "platform/Exceptions.h"
#include "platform/dac/DacFailure.h"
#include "platform/dac/DacOdbcStatement.h"
#include "platform/dac/UniConnection.h"

#include <QScopeGuard>
#include <libpq-fe.h>
#include <mysql.h>
#include <sqlite3.h>

namespace {

QString text(const char *s)
{
    return s ? QString::fromUtf8(s) : QString();
}

QList<TColumnOrigin> sqliteOrigins(TUniConnection &connection, sqlite3 *db, const QString &sql)
{
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt *statement = nullptr;
    // The extended result code stands in as the error's state.
    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &statement, nullptr) != SQLITE_OK)
        dac::RaiseDatabaseError(text(sqlite3_errmsg(db)), QString::number(sqlite3_extended_errcode(db)), &connection);
    // An empty or comment-only text prepares to a null statement. Finalizing null does nothing,
    // and the loop's null check then gives an empty list.
    const auto finalize = qScopeGuard([statement] { sqlite3_finalize(statement); });
    QList<TColumnOrigin> origins;
    for (int i = 0; statement && i < sqlite3_column_count(statement); ++i)
        origins << TColumnOrigin{text(sqlite3_column_database_name(statement, i)),
                                 text(sqlite3_column_table_name(statement, i))};
    return origins;
}

QList<TColumnOrigin> postgresOrigins(TUniConnection &connection, PGconn *pg, const QString &sql)
{
    // The result is cleared before raising, because the caller's PQclear is never reached once
    // this throws.
    auto check = [&](PGresult *result, ExecStatusType wanted) {
        if (PQresultStatus(result) == wanted)
            return;
        const QString message = text(PQresultErrorMessage(result)).trimmed();
        const QString state = text(PQresultErrorField(result, PG_DIAG_SQLSTATE));
        PQclear(result);
        dac::RaiseDatabaseError(message, state, &connection);
    };
    connection.keepPendingResults();
    // The unnamed statement replaces any earlier unnamed one. With no parameter types given, the
    // server infers the types of its $n parameters.
    PGresult *prepared = PQprepare(pg, "", sql.toUtf8().constData(), 0, nullptr);
    check(prepared, PGRES_COMMAND_OK);
    PQclear(prepared);
    PGresult *described = PQdescribePrepared(pg, "");
    check(described, PGRES_COMMAND_OK);
    const auto clear = qScopeGuard([described] { PQclear(described); });
    QList<TColumnOrigin> origins;
    for (int i = 0; i < PQnfields(described); ++i) {
        // InvalidOid marks a column that is not a plain table column, such as an expression; its
        // origin stays empty.
        const Oid table = PQftable(described, i);
        TColumnOrigin origin;
        if (table != InvalidOid) {
            const QByteArray oid = QByteArray::number(table);
            const char *values[] = {oid.constData()};
            // Each table-backed column costs one catalog query, even when several columns share a
            // table.
            PGresult *named = PQexecParams(pg,
                                           "select n.nspname, c.relname from pg_class c join pg_namespace n "
                                           "on n.oid = c.relnamespace where c.oid = $1::oid",
                                           1, nullptr, values, nullptr, nullptr, 0);
            check(named, PGRES_TUPLES_OK);
            // No row means the table has gone since the describe, so the origin stays empty.
            if (PQntuples(named) == 1)
                origin = {text(PQgetvalue(named, 0, 0)), text(PQgetvalue(named, 0, 1))};
            PQclear(named);
        }
        origins << origin;
    }
    return origins;
}

QList<TColumnOrigin> mysqlOrigins(TUniConnection &connection, MYSQL *my, const QString &sql)
{
    connection.keepPendingResults();
    MYSQL_STMT *statement = mysql_stmt_init(my);
    if (!statement)
        dac::RaiseDatabaseError(text(mysql_error(my)), QString::number(mysql_errno(my)), &connection);
    const auto close = qScopeGuard([statement] { mysql_stmt_close(statement); });
    const QByteArray utf8 = sql.toUtf8();
    if (mysql_stmt_prepare(statement, utf8.constData(), utf8.size()) != 0)
        dac::RaiseDatabaseError(text(mysql_stmt_error(statement)), QString::number(mysql_stmt_errno(statement)),
                                &connection);
    QList<TColumnOrigin> origins;
    MYSQL_RES *meta = mysql_stmt_result_metadata(statement);
    // A statement without a result set (an INSERT, say) has no metadata and gives an empty list.
    if (!meta)
        return origins;
    const MYSQL_FIELD *fields = mysql_fetch_fields(meta);
    for (unsigned int i = 0; i < mysql_num_fields(meta); ++i)
        origins << TColumnOrigin{text(fields[i].db), text(fields[i].org_table)};
    mysql_free_result(meta);
    return origins;
}

// Drivers that cannot tell leave every base table empty.
std::optional<QList<TColumnOrigin>> odbcOrigins(TUniConnection &connection, void *hdbc, const QString &sql)
{
    connection.keepPendingResults();
    // The statement is prepared here, and its handle is freed at scope end.
    const dac::TOdbcStatement statement(hdbc, sql);
    QList<TColumnOrigin> origins;
    bool told = false;
    for (const auto &[schema, table] : statement.PreparedBaseTables()) {
        origins << TColumnOrigin{schema, table};
        told = told || !table.isEmpty();
    }
    // An empty result also lands here, since no column told a table.
    if (!told)
        return std::nullopt;
    return origins;
}

} // namespace

// The first handle found wins; a connection with none of the four gives nullopt.
std::optional<QList<TColumnOrigin>> DescribeResultOrigins(TUniConnection &connection, const QString &sql)
{
    if (sqlite3 *db = connection.SqliteHandle())
        return sqliteOrigins(connection, db, sql);
    if (PGconn *pg = connection.PostgresHandle())
        return postgresOrigins(connection, pg, sql);
    if (MYSQL *my = connection.MysqlHandle())
        return mysqlOrigins(connection, my, sql);
    if (void *hdbc = connection.OdbcHandle())
        return odbcOrigins(connection, hdbc, sql);
    return std::nullopt;
}
