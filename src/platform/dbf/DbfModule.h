#pragma once
// The SQLite virtual-table module "dbf" and the per-connection state it shares
// with the engine. Private to src/platform/dbf.
#include "platform/dbf/DbfTable.h"

#include <QHash>
#include <QString>
#include <QStringList>

struct sqlite3;

namespace dbf {

struct ConnectionState {
    sqlite3 *db = nullptr;
    QString folder;
    Format format = Format::DBase4;
    bool internal = false; // the engine itself is running DDL
    QString lastRefusal;
    bool writtenInTransaction = false; // a file changed since BEGIN
    QStringList skipped;               // "file.dbf: reason"
    struct Refused {
        QString table, file, reason;
    };
    QList<Refused> refused;            // the same, apart
    QHash<QString, DbfTable *> tables; // the presented tables by lower-case name
    // While set, the guard only notes the table of "main" a statement being
    // prepared would drop.
    QString *dropProbe = nullptr;
};

// Registers the module (idempotent per connection) and the guard that keeps
// SQLite from creating objects that would vanish with the connection.
ConnectionState *registerModule(sqlite3 *db);
ConnectionState *stateOf(sqlite3 *db);

// name as an SQL identifier in double quotes.
QString quoteIdent(const QString &name);

// Runs SQL on db with the guard lowered; throws EDatabaseError on failure.
void execInternal(ConnectionState *state, const QString &sql);

}
