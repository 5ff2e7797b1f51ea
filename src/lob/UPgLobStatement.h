#pragma once
// The PostgreSQL statement of the importer: large binary values go in binary
// form, straight from the caller's buffer.
//
// Inside a transaction, rows can be queued in libpq's pipeline: they go out in
// chunks framed by a savepoint, and the importer never waits a round trip per
// file. When a row fails, the rest of its chunk and everything sent after it
// is taken back (rollback to the chunk's savepoint) and handed back for
// resending, so the failing row fails alone.
#include "lob/ULobDirectStatement.h"

#include <deque>

struct pg_conn;
struct pg_result;

class TPgLobStatement : public TLobDirectStatement {
public:
    // Rows per savepoint chunk, and chunks in flight before Send waits for the oldest.
    static constexpr int kChunkRows = 64;
    static constexpr qsizetype kChunkBytes = 4 * 1024 * 1024;
    static constexpr int kChunksInFlight = 32;

    // The PostgreSQL connection behind a data-access connection, or nullptr.
    static pg_conn *HandleOf(TUniConnection *connection);

    explicit TPgLobStatement(pg_conn *handle);
    ~TPgLobStatement() override;
    TPgLobStatement(const TPgLobStatement &) = delete;
    TPgLobStatement &operator=(const TPgLobStatement &) = delete;

    void Prepare(const QString &sql, int paramCount) override;
    int Execute(const QList<Param> &params) override;
    QString Placeholder(int number) const override { return u'$' + QString::number(number); }

    bool CanQueue() const override;
    void Send(const QList<Param> &params, int tag) override;
    void Flush() override;
    std::vector<Outcome> TakeOutcomes() override;
    std::vector<int> InFlight() const override;
    void Abandon() override;

private:
    // What the server answers, in the order sent.
    struct Pending {
        enum Kind { Savepoint, Row, Release, Sync, Rollback } kind;
        int tag = -1;
    };
    struct Bound; // the libpq arrays of one row

    void SendCommand(const char *sql, Pending::Kind kind);
    void SendSync();
    void CloseChunk();
    // Reads one answer; with wait false only when it is there. False when nothing was read.
    bool Step(bool wait);
    void Take(pg_result *result);
    void WaitAll();
    void Recover();
    [[noreturn]] void Lost(const QString &message);

    pg_conn *m_handle;
    QByteArray m_name;
    bool m_prepared = false;

    bool m_pipeline = false;
    bool m_chunkOpen = false;
    int m_chunkRows = 0;
    qsizetype m_chunkBytes = 0;
    int m_syncsInFlight = 0;
    std::deque<Pending> m_pending;
    // Rows of the oldest open chunk that the server has run; kept until its
    // release confirms them, or sent back when a neighbour fails.
    std::vector<Outcome> m_chunkDone;
    bool m_failed = false; // a row failed: answers up to the recovery are dropped
    // A row failed for a cause no later row escapes (a full disk): the run
    // ends once the pipeline has answered up to its sync.
    QString m_fatal;
    bool m_answered = false; // the current answer's result was seen; its end comes next
    std::vector<Outcome> m_outcomes;
};
