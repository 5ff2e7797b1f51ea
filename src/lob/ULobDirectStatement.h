#pragma once
// One prepared statement that the importer runs straight on the database
// library's connection (PostgreSQL, SQLite), handing a large binary value
// over from its own buffer: no text escaping and no extra copies of the file
// in memory. The transaction stays the data-access connection's.
#include "platform/TObject.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

class TUniConnection;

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
};
