#include "lob/UPgLobStatement.h"

#include "platform/Exceptions.h"
#include "platform/dac/DacFailure.h"
#include "platform/dac/UniConnection.h"

#include <QSqlDriver>
#include <QVariant>
#include <atomic>
#include <limits>
#include <libpq-fe.h>
#include <vector>

namespace {

QString ServerMessage(PGconn *conn, PGresult *result)
{
    QString message = QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(conn)).trimmed();
    return message.isEmpty() ? QStringLiteral("PostgreSQL statement failed") : message;
}

// Takes the result and raises its error unless the status is the expected one.
struct Result {
    PGresult *r;
    explicit Result(PGresult *result) : r(result) {}
    ~Result() { PQclear(r); }
    void Check(PGconn *conn, ExecStatusType expected) const
    {
        if (r && PQresultStatus(r) == expected)
            return;
        // A session the server ended may leave no SQLSTATE: it counts as a connection failure.
        const QString state = PQstatus(conn) == CONNECTION_BAD || !r
            ? QStringLiteral("08006")
            : QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE));
        dac::RaiseDatabaseError(ServerMessage(conn, r), TProviderKind::PostgreSQL, state);
    }
};

}

pg_conn *TPgLobStatement::HandleOf(TUniConnection *connection)
{
    return connection ? connection->PostgresHandle() : nullptr;
}

TPgLobStatement::TPgLobStatement(pg_conn *handle) : m_handle(handle)
{
    static std::atomic<int> serial{0};
    m_name = "qv_lob_stmt_" + QByteArray::number(++serial);
}

TPgLobStatement::~TPgLobStatement()
{
    if (m_prepared && PQstatus(m_handle) == CONNECTION_OK) {
        // Outside a failed transaction this frees the statement; inside one it
        // goes with the session, which is harmless.
        if (PQtransactionStatus(m_handle) != PQTRANS_INERROR)
            PQclear(PQexec(m_handle, ("DEALLOCATE " + m_name).constData()));
    }
}

void TPgLobStatement::Prepare(const QString &sql, int paramCount)
{
    Result result(PQprepare(m_handle, m_name.constData(), sql.toUtf8().constData(), paramCount, nullptr));
    result.Check(m_handle, PGRES_COMMAND_OK);
    m_prepared = true;
}

int TPgLobStatement::Execute(const QList<Param> &params)
{
    std::vector<const char *> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    std::vector<QByteArray> numbers;
    numbers.reserve(size_t(params.size()));
    for (const Param &p : params) {
        // The library takes an int length: a larger value would go cut.
        if (p.value.size() > std::numeric_limits<int>::max())
            throw EDatabaseError(QStringLiteral("A value of %1 bytes is too large to send to PostgreSQL").arg(p.value.size()));
        if (p.kind == Param::Integer) {
            numbers.push_back(QByteArray::number(p.number));
            values.push_back(numbers.back().constData());
        } else {
            values.push_back(p.value.constData()); // never null: QByteArray ends in a NUL
        }
        lengths.push_back(int(p.kind == Param::Integer ? numbers.back().size() : p.value.size()));
        formats.push_back(p.kind == Param::Blob ? 1 : 0);
    }
    Result result(PQexecPrepared(m_handle, m_name.constData(), int(params.size()), values.data(), lengths.data(),
                                 formats.data(), 0));
    result.Check(m_handle, PGRES_COMMAND_OK);
    const char *tuples = PQcmdTuples(result.r);
    return (tuples && *tuples) ? QByteArray(tuples).toInt() : -1;
}
