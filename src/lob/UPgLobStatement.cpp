/*
 * Runs a prepared PostgreSQL statement in one of two ways: one row at a time and waiting for each
 * answer (Execute), or queued through libpq's pipeline mode (Send, then Flush). In pipeline mode
 * the rows go out in chunks, each opened by a savepoint and closed by a release and a sync.
 * m_pending lists, in send order, every answer still expected, and Take matches each result the
 * server returns against its front entry. Rows the server has run wait in m_chunkDone until their
 * chunk's release confirms them; they then move to m_outcomes, which TakeOutcomes hands over.
 * Prepare must come first, and Flush or Abandon takes the connection out of pipeline mode again.
 */
#include "lob/UPgLobStatement.h"

#include "platform/Exceptions.h"
#include "platform/dac/DacFailure.h"
#include "platform/dac/UniConnection.h"

#include <QSqlDriver>
#include <QVariant>
#include <atomic>
#include <libpq-fe.h>
#include <limits>
#include <utility>
#include <vector>

namespace {

// Uses the result's error text when there is a result, else the connection's last error; an empty
// text becomes a generic message, so a raised error never carries an empty message.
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
        // A null result means libpq could not run the command at all, so it takes the
        // connection-failure path below rather than reading a SQLSTATE from a missing result.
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

// A null connection gives a null handle instead of failing.
pg_conn *TPgLobStatement::HandleOf(TUniConnection *connection)
{
    return connection ? connection->PostgresHandle() : nullptr;
}

TPgLobStatement::TPgLobStatement(pg_conn *handle) : m_handle(handle)
{
    // The process-wide counter gives each statement its own server-side name; the third statement
    // made is "qv_lob_stmt_3". Two statements on one connection therefore never collide in
    // PQprepare.
    static std::atomic<int> serial{0};
    m_name = "qv_lob_stmt_" + QByteArray::number(++serial);
}

TPgLobStatement::~TPgLobStatement()
{
    // Pipeline mode is left first, because the DEALLOCATE below is sent with PQexec, which libpq
    // refuses in pipeline mode.
    Abandon();
    if (m_prepared && PQstatus(m_handle) == CONNECTION_OK) {
        // Outside a failed transaction this frees the statement; inside one it
        // goes with the session, which is harmless.
        if (PQtransactionStatus(m_handle) != PQTRANS_INERROR)
            PQclear(PQexec(m_handle, ("DEALLOCATE " + m_name).constData()));
    }
}

void TPgLobStatement::Prepare(const QString &sql, int paramCount)
{
    // With no parameter types given, the server infers each parameter's type from the SQL.
    Result result(PQprepare(m_handle, m_name.constData(), sql.toUtf8().constData(), paramCount, nullptr));
    result.Check(m_handle, PGRES_COMMAND_OK);
    // Set only after Check, which raises on failure; CanQueue and the destructor rely on this flag
    // meaning the server holds the statement.
    m_prepared = true;
}

// The libpq arrays of one row; the values stay the caller's.
struct TPgLobStatement::Bound {
    std::vector<const char *> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    // Text forms of the integer parameters; values points into these.
    std::vector<QByteArray> numbers;
    // Sum of all parameter lengths, which Send adds to the chunk's byte count.
    qsizetype bytes = 0;

    explicit Bound(const QList<Param> &params)
    {
        // Reserving up front keeps the elements in place, so the pointers already pushed into
        // values stay valid as more numbers are added.
        numbers.reserve(size_t(params.size()));
        for (const Param &p : params) {
            // The library takes an int length: a larger value would go cut.
            if (p.value.size() > std::numeric_limits<int>::max())
                throw EDatabaseError(
                    QStringLiteral("A value of %1 bytes is too large to send to PostgreSQL").arg(p.value.size()));
            // An integer goes in text form: 42 becomes "42", with length 2 and format 0.
            if (p.kind == Param::Integer) {
                numbers.push_back(QByteArray::number(p.number));
                values.push_back(numbers.back().constData());
            } else {
                values.push_back(p.value.constData()); // never null: QByteArray ends in a NUL
            }
            lengths.push_back(int(p.kind == Param::Integer ? numbers.back().size() : p.value.size()));
            // Format 1 sends a blob as raw binary; every other kind is sent as text.
            formats.push_back(p.kind == Param::Blob ? 1 : 0);
            bytes += lengths.back();
        }
    }
};

// Synchronous path: builds the arrays, runs the prepared statement, and waits for the answer.
int TPgLobStatement::Execute(const QList<Param> &params)
{
    const Bound b(params);
    Result result(PQexecPrepared(m_handle, m_name.constData(), int(params.size()), b.values.data(), b.lengths.data(),
                                 b.formats.data(), 0));
    result.Check(m_handle, PGRES_COMMAND_OK);
    const char *tuples = PQcmdTuples(result.r);
    // PQcmdTuples gives the affected row count as text, so "1" becomes 1; an empty text, for a
    // command without a count, becomes -1.
    return (tuples && *tuples) ? QByteArray(tuples).toInt() : -1;
}

bool TPgLobStatement::CanQueue() const
{
    // Savepoints work only inside a transaction block, so queuing is offered only when a
    // transaction is open or a pipeline is already running.
    return m_prepared && (m_pipeline || PQtransactionStatus(m_handle) == PQTRANS_INTRANS);
}

// Empties every expectation before throwing, so nothing is matched against answers that will never
// come. m_pipeline and m_outcomes are kept, so Abandon can still leave pipeline mode.
void TPgLobStatement::Lost(const QString &message)
{
    m_pending.clear();
    m_chunkDone.clear();
    m_syncsInFlight = 0;
    m_chunkOpen = false;
    m_failed = false;
    m_answered = false;
    m_fatal.clear();
    throw ELobQueueError(message);
}

// Each command sent adds exactly one Pending entry, matching the single run of results the server
// returns for it.
void TPgLobStatement::SendCommand(const char *sql, Pending::Kind kind)
{
    if (!PQsendQueryParams(m_handle, sql, 0, nullptr, nullptr, nullptr, nullptr, 0))
        Lost(ServerMessage(m_handle, nullptr));
    m_pending.push_back({kind});
}

void TPgLobStatement::SendSync()
{
    // m_syncsInFlight counts the syncs whose answer has not yet come back; Send uses it to bound
    // how far the server may lag.
    if (!PQpipelineSync(m_handle)) // also pushes everything queued out to the server
        Lost(ServerMessage(m_handle, nullptr));
    m_pending.push_back({Pending::Sync});
    ++m_syncsInFlight;
}

// Each chunk ends with its own sync, so an error aborts the pipeline only up to that chunk's end.
void TPgLobStatement::CloseChunk()
{
    SendCommand("RELEASE SAVEPOINT qv_import_row", Pending::Release);
    SendSync();
    m_chunkOpen = false;
}

void TPgLobStatement::Send(const QList<Param> &params, int tag)
{
    // The arrays are built before anything is sent, so a value that is too large throws while the
    // queue is still unchanged.
    const Bound b(params);
    if (!m_pipeline) {
        if (!PQenterPipelineMode(m_handle))
            throw EDatabaseError(ServerMessage(m_handle, nullptr));
        m_pipeline = true;
    }
    // The first row after a closed chunk opens a new chunk with its savepoint and resets the
    // chunk's counts.
    if (!m_chunkOpen) {
        SendCommand("SAVEPOINT qv_import_row", Pending::Savepoint);
        m_chunkOpen = true;
        m_chunkRows = 0;
        m_chunkBytes = 0;
    }
    if (!PQsendQueryPrepared(m_handle, m_name.constData(), int(params.size()), b.values.data(), b.lengths.data(),
                             b.formats.data(), 0))
        Lost(ServerMessage(m_handle, nullptr));
    m_pending.push_back({Pending::Row, tag});
    m_chunkBytes += b.bytes;
    // A chunk closes at kChunkRows rows or once its bytes reach kChunkBytes; a single 5 MB value
    // therefore closes its chunk at once.
    if (++m_chunkRows >= kChunkRows || m_chunkBytes >= kChunkBytes)
        CloseChunk();
    // Reads the answers that have already arrived, without blocking.
    while (Step(false)) {}
    // Blocks only while too many chunks are open: with 33 syncs outstanding it waits until 32
    // remain.
    while (m_syncsInFlight > kChunksInFlight)
        Step(true);
    // Recovery runs here rather than inside Take, because it must send further commands.
    if (m_failed)
        Recover();
}

// Without wait, it reads what has arrived and gives up when a whole result is not yet there. With
// wait, PQgetResult blocks. It returns false only when nothing is pending or nothing is ready.
bool TPgLobStatement::Step(bool wait)
{
    if (m_pending.empty())
        return false;
    if (!wait) {
        if (!PQconsumeInput(m_handle))
            Lost(ServerMessage(m_handle, nullptr));
        if (PQisBusy(m_handle))
            return false;
    }
    Take(PQgetResult(m_handle));
    return true;
}

// A null result ends one command's answer. While a sync is next, a null is ignored: the sync is
// popped only by its own PGRES_PIPELINE_SYNC result.
void TPgLobStatement::Take(PGresult *result)
{
    const Pending front = m_pending.front();
    if (!result) { // the end of one command's answer
        if (front.kind != Pending::Sync) {
            // A null that comes with no result before it means the command got no answer.
            if (!m_answered) // a command without any answer: the connection went
                Lost(ServerMessage(m_handle, nullptr));
            m_pending.pop_front();
            m_answered = false;
        }
        return;
    }
    Result owned(result);
    const ExecStatusType status = PQresultStatus(result);
    if (status == PGRES_PIPELINE_SYNC) {
        m_pending.pop_front();
        --m_syncsInFlight;
        return;
    }
    m_answered = true;
    const bool ok = status == PGRES_COMMAND_OK;
    // Any failure once the connection itself is down ends the queue.
    if (!ok && PQstatus(m_handle) != CONNECTION_OK)
        Lost(ServerMessage(m_handle, result));
    switch (front.kind) {
    // A failed savepoint is tolerated only after a row has already failed, when the aborted
    // pipeline rejects it. Otherwise a savepoint answer starts the new chunk with an empty list of
    // run rows.
    case Pending::Savepoint:
        if (!ok && !m_failed)
            Lost(ServerMessage(m_handle, result));
        m_chunkDone.clear();
        break;
    case Pending::Row:
        // Rows answered after a failure, or skipped by the aborted pipeline, go back to the caller
        // to be sent again.
        if (m_failed || status == PGRES_PIPELINE_ABORTED) {
            m_outcomes.push_back({Outcome::Resend, front.tag, 0, {}});
        } else if (ok) {
            const char *tuples = PQcmdTuples(result);
            m_chunkDone.push_back(
                {Outcome::Stored, front.tag, (tuples && *tuples) ? QByteArray(tuples).toInt() : -1, {}});
        } else {
            // This row alone failed; its chunk's rows before it go back with
            // the rollback, the rows after it were never run.
            const QString state = QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE));
            // A failure that ClassifyFailure judges to reach the whole run is kept in m_fatal;
            // Recover then ends the run.
            if (dac::ClassifyFailure(TProviderKind::PostgreSQL, state, nullptr) == dac::TFailureReach::Run)
                m_fatal = ServerMessage(m_handle, result);
            m_outcomes.push_back({Outcome::Failed, front.tag, 0, ServerMessage(m_handle, result)});
            for (const Outcome &done : m_chunkDone)
                m_outcomes.push_back({Outcome::Resend, done.tag, 0, {}});
            m_chunkDone.clear();
            m_failed = true;
        }
        break;
    case Pending::Release:
        // Once a row has failed, a release answer is ignored, because the rollback decides what
        // happens to the chunk.
        if (m_failed)
            break;
        if (!ok)
            Lost(ServerMessage(m_handle, result));
        // A successful release confirms the chunk's run rows as Stored outcomes.
        m_outcomes.insert(m_outcomes.end(), m_chunkDone.begin(), m_chunkDone.end());
        m_chunkDone.clear();
        break;
    // Recover sends both the rollback and its release under this kind, so a failure in either
    // loses the queue.
    case Pending::Rollback:
        if (!ok)
            Lost(ServerMessage(m_handle, result));
        break;
    // A non-sync result arriving while a sync was expected means the answers no longer line up
    // with what was sent.
    case Pending::Sync: Lost(QStringLiteral("PostgreSQL answered out of order"));
    }
}

void TPgLobStatement::WaitAll()
{
    while (!m_pending.empty())
        Step(true);
}

// Drains everything first, which turns the remaining rows into Resend outcomes, and only then
// clears m_failed, so the rollback's own answers are checked.
void TPgLobStatement::Recover()
{
    if (m_chunkOpen) {
        SendSync(); // the server skips up to here
        m_chunkOpen = false;
    }
    WaitAll();
    m_failed = false;
    if (!m_fatal.isEmpty()) {
        // Every later row would fail the same way: the open batch goes, and the run ends.
        const QString message = std::exchange(m_fatal, QString());
        // The connection leaves pipeline mode before the throw, so later plain statements work on
        // it.
        PQexitPipelineMode(m_handle);
        m_pipeline = false;
        Lost(message);
    }
    // Back to the failed chunk's start: the later chunks' savepoints failed
    // with the transaction, so the failed chunk's is the one of that name.
    SendCommand("ROLLBACK TO SAVEPOINT qv_import_row", Pending::Rollback);
    // Releasing after the rollback removes the savepoint, so the next chunk can open one of the
    // same name.
    SendCommand("RELEASE SAVEPOINT qv_import_row", Pending::Rollback);
    SendSync();
    WaitAll();
}

// Closes the open chunk, drains every answer, recovers from any failure, and then leaves pipeline
// mode; it does nothing outside a pipeline.
void TPgLobStatement::Flush()
{
    if (!m_pipeline)
        return;
    if (m_chunkOpen)
        CloseChunk();
    WaitAll();
    if (m_failed)
        Recover();
    if (!PQexitPipelineMode(m_handle))
        Lost(ServerMessage(m_handle, nullptr));
    m_pipeline = false;
}

std::vector<TLobDirectStatement::Outcome> TPgLobStatement::TakeOutcomes()
{
    std::vector<Outcome> taken;
    // The swap leaves m_outcomes empty, so each outcome is handed over once.
    taken.swap(m_outcomes);
    return taken;
}

// Tags not yet settled, in send order: first the rows that ran but await their release, then the
// rows still awaiting an answer.
std::vector<int> TPgLobStatement::InFlight() const
{
    std::vector<int> tags;
    for (const Outcome &done : m_chunkDone)
        tags.push_back(done.tag);
    for (const Pending &p : m_pending)
        if (p.kind == Pending::Row)
            tags.push_back(p.tag);
    return tags;
}

// Tries an orderly Flush while the connection is up and swallows its errors. It then drops every
// queued answer and every outcome not yet taken, and leaves pipeline mode.
void TPgLobStatement::Abandon()
{
    if (!m_pipeline)
        return;
    if (PQstatus(m_handle) == CONNECTION_OK) {
        try {
            Flush();
        } catch (const std::exception &) {
        }
    }
    // Whatever is left: the connection goes back to plain statements.
    m_pending.clear();
    m_chunkDone.clear();
    m_outcomes.clear();
    m_syncsInFlight = 0;
    m_chunkOpen = false;
    m_failed = false;
    m_answered = false;
    PQexitPipelineMode(m_handle);
    m_pipeline = false;
}
