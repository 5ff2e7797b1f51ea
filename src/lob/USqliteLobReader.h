#pragma once
// Reads one column of a SQLite table row by row through the incremental
// BLOB I/O, in pieces straight into a file: a value of any size costs one
// piece of memory, not one copy (or two) of the whole value.
//
// The caller's select gives each row's rowid and the value's type in place
// of the value (RowSelect); values the pieces cannot reach (numbers) are read
// the ordinary way, so every value comes out as a plain select gives it.
#include "platform/TObject.h"
#include "platform/dac/DacFieldTypes.h"

#include <QByteArray>
#include <QString>
#include <memory>

class TWholeFileWriter;
class TUniConnection;
class TUniQuery;
struct sqlite3;
struct sqlite3_blob;

class TSqliteLobReader : public TObject {
public:
    static constexpr qsizetype kPiece = 1024 * 1024;

    // A reader for the column the select begins with ("select <quotedColumn>
    // from ..."), or nullptr when the connection is not SQLite or the rows
    // cannot be read this way (a view, no rowid, a column that takes the
    // rowid's name, a database not in UTF-8, a missing table: the ordinary
    // select then reports what is wrong). SQLite itself says which table the
    // select's rowids and values come from, and the reader reads that one.
    static std::unique_ptr<TSqliteLobReader> Create(TUniConnection *connection, const QString &quotedColumn,
                                                    const QString &select);
    ~TSqliteLobReader() override;
    TSqliteLobReader(const TSqliteLobReader &) = delete;
    TSqliteLobReader &operator=(const TSqliteLobReader &) = delete;

    // "select <column>..." made "select _rowid_ as qv_rowid, typeof(<column>) as qv_type...";
    // empty when the select does not begin with the column.
    QString RowSelect(const QString &select) const { return RowSelect(m_quotedColumn, select); }
    static QString RowSelect(const QString &quotedColumn, const QString &select);
    // The column's type as the ordinary select reports it.
    TFieldType ColumnType() const { return m_columnType; }
    // Writes the value of the row to out, from the rowid and type the row
    // select gave. False for a NULL, which writes nothing. Raises the
    // writer's EInOutError when writing fails, EDatabaseError when reading does.
    bool WriteTo(qint64 rowid, const QString &type, TWholeFileWriter &out);

private:
    TSqliteLobReader(sqlite3 *handle, const QByteArray &schema, const QByteArray &table, const QByteArray &column);
    bool Open(qint64 rowid);

    sqlite3 *m_handle;
    QByteArray m_schema, m_table, m_column;
    QString m_quotedColumn;
    sqlite3_blob *m_blob = nullptr;
    QByteArray m_piece;
    std::unique_ptr<TUniQuery> m_rowQuery;
    TFieldType m_columnType = ftUnknown;
};
