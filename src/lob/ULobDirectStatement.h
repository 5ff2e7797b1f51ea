#pragma once
// One prepared statement that the importer runs straight on the database
// library's connection (PostgreSQL, SQLite), handing a large binary value
// over from its own buffer: no text escaping and no extra copies of the file
// in memory. The transaction stays the data-access connection's.
#include "platform/Exceptions.h"
#include "platform/TObject.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <vector>

class TUniConnection;

// The queue of rows broke (the connection went, the server answered what it
// should not): the rows in flight have no outcome, and no further row can go.
class ELobQueueError : public EFatalDatabaseError {
public:
    using EFatalDatabaseError::EFatalDatabaseError;
};

class TLobDirectStatement : public TObject {
public:
    struct Param {
        enum Kind { Text, Integer, Blob } kind = Text;
        QByteArray value; // UTF-8 text or the bytes
        qint64 number = 0;
    };

    // A statement for the connection, or nullptr when its database has none.
    static std::unique_ptr<TLobDirectStatement> Create(TUniConnection *connection);

    // The text uses ?1, ?2, ... for SQLite and $1, $2, ... for PostgreSQL
    // (see Placeholder). Raises EDatabaseError with the database's message.
    virtual void Prepare(const QString &sql, int paramCount) = 0;
    // Runs the statement; the rows it changed. Raises EDatabaseError.
    virtual int Execute(const QList<Param> &params) = 0;
    virtual QString Placeholder(int number) const = 0;

    // Statements that queue rows (PostgreSQL's pipeline): Send hands a row
    // over without waiting for the server, and the outcome of every row
    // comes back later, in order, through TakeOutcomes. A row is Stored once
    // the database keeps it inside the open transaction; a Failed row failed
    // alone; a Resend row was taken back with a failing neighbour and must
    // be sent again by the caller. Only inside a transaction.
    struct Outcome {
        enum Kind { Stored, Failed, Resend } kind = Stored;
        int tag = 0;
        int rows = 0;    // Stored: the rows the statement changed
        QString message; // Failed: the database's message
    };
    virtual bool CanQueue() const { return false; }
    // Raises EDatabaseError for a fault that is not the row's own (a lost
    // connection); the rows in flight then have no outcome.
    virtual void Send(const QList<Param> &params, int tag);
    // Waits for the outcome of every row sent; afterwards the connection is
    // free for other statements (commit, rollback).
    virtual void Flush() {}
    virtual std::vector<Outcome> TakeOutcomes() { return {}; }
    // The tags sent whose outcome has not come back yet.
    virtual std::vector<int> InFlight() const { return {}; }
    // After an error outside the rows: drops what is in flight, frees the connection, raises nothing.
    virtual void Abandon() {}
};
