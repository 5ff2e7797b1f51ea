#pragma once
// Reads one column of a SQLite table row by row through the incremental
// BLOB I/O, in pieces straight into a file: a value of any size costs one
// piece of memory, not one copy (or two) of the whole value.
#include "platform/TObject.h"

#include <QByteArray>
#include <QString>

struct sqlite3;
struct sqlite3_blob;

class TSqliteLobReader : public TObject {
public:
    static constexpr qsizetype kPiece = 1024 * 1024;

    // schema: "main" when empty. Names as they stand, unquoted.
    TSqliteLobReader(sqlite3 *handle, const QString &schema, const QString &table, const QString &column);
    ~TSqliteLobReader() override;
    TSqliteLobReader(const TSqliteLobReader &) = delete;
    TSqliteLobReader &operator=(const TSqliteLobReader &) = delete;

    // Writes the value of the row to the file, creating or replacing it.
    // False when the value cannot be read this way (NULL, a number, a
    // generated column): the caller reads it the ordinary way. Raises
    // EInOutError naming the file when writing fails, EDatabaseError when reading does.
    bool SaveToFile(qint64 rowid, const QString &fileName);

private:
    bool Open(qint64 rowid);

    sqlite3 *m_handle;
    QByteArray m_schema, m_table, m_column;
    sqlite3_blob *m_blob = nullptr;
    QByteArray m_piece;
};
