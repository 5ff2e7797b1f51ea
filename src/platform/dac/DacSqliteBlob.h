#pragma once
// SQLite's incremental BLOB I/O on one value: read in place, never loaded by
// a select first.
#include <QByteArray>
#include <QtGlobal>

struct sqlite3;
struct sqlite3_blob;

namespace dac {

// A handle on the value of the row for reading, or nullptr where SQLite
// cannot give one (a NULL or a number, no such row, table or column); the
// caller closes it with sqlite3_blob_close.
sqlite3_blob *OpenSqliteBlob(sqlite3 *db, const QByteArray &schema, const QByteArray &table, const QByteArray &column,
                             qint64 rowid);

}
