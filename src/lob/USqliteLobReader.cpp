#include "lob/USqliteLobReader.h"

#include "db/UDBHelper.h"
#include "platform/Exceptions.h"
#include "platform/UWholeFileWriter.h"
#include "platform/dac/DacFailure.h"
#include "platform/dac/DacSqliteBlob.h"
#include "platform/dac/UniConnection.h"
#include "platform/dac/UniQuery.h"

#include <sqlite3.h>

namespace {

// Where SQLite takes the first column of a statement from; empty parts when
// it is no column of a table (an expression, a view's rowid) or the
// statement does not compile.
struct TColumnOrigin {
    QByteArray database, table, column;
};

TColumnOrigin FirstColumnOrigin(sqlite3 *handle, const QString &sql)
{
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    TColumnOrigin origin;
    if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &stmt, nullptr) == SQLITE_OK && stmt
        && sqlite3_column_count(stmt) > 0) {
        origin.database = sqlite3_column_database_name(stmt, 0);
        origin.table = sqlite3_column_table_name(stmt, 0);
        origin.column = sqlite3_column_origin_name(stmt, 0);
    }
    sqlite3_finalize(stmt);
    return origin;
}

}

std::unique_ptr<TSqliteLobReader> TSqliteLobReader::Create(TUniConnection *connection, const QString &quotedColumn,
                                                           const QString &select)
{
    sqlite3 *handle = connection && connection->Kind().ValuesInPlace() ? connection->SqliteHandle() : nullptr;
    if (!handle)
        return nullptr;
    // The rows' rowids and the values must come from one table: the one the
    // database reads for the select, whatever its name looks like.
    const QString rows = RowSelect(quotedColumn, select);
    if (rows.isEmpty())
        return nullptr;
    const TColumnOrigin rowid = FirstColumnOrigin(handle, rows);
    const TColumnOrigin value = FirstColumnOrigin(handle, select);
    if (rowid.table.isEmpty() || value.column.isEmpty() || rowid.database != value.database
        || rowid.table != value.table)
        return nullptr;
    // The pieces are the stored bytes: text reads as UTF-8 only in a UTF-8
    // database, and a column that takes the rowid's name would hide it.
    const QString schema = QString::fromUtf8(value.database), table = QString::fromUtf8(value.table);
    TUniQuery probe(connection);
    probe.SetSQL(QStringLiteral("select (select encoding from pragma_encoding) = 'UTF-8', "
                                "(select count(*) from pragma_table_info(:t, :s) "
                                "where lower(name) in ('rowid', '_rowid_', 'oid'))"));
    probe.ParamByName(QStringLiteral("t")).SetAsString(table);
    probe.ParamByName(QStringLiteral("s")).SetAsString(schema);
    probe.Open();
    if (!probe.Fields()[0].AsBoolean() || probe.Fields()[1].AsInteger() != 0)
        return nullptr;
    probe.Close();
    std::unique_ptr<TSqliteLobReader> reader(new TSqliteLobReader(handle, value.database, value.table, value.column));
    reader->m_quotedColumn = quotedColumn;
    reader->m_rowQuery = std::make_unique<TUniQuery>(connection);
    TUniQuery &row = *reader->m_rowQuery;
    row.SetSQL(QStringLiteral("select ") + TDBHelper::QuoteSqliteExactName(QString::fromUtf8(value.column))
               + QStringLiteral(" from ") + TDBHelper::QuoteSqliteExactName(schema) + u'.'
               + TDBHelper::QuoteSqliteExactName(table) + QStringLiteral(" where _rowid_ = :r"));
    try {
        row.Prepare();
        // With no row, for the column's type; a table without rowid fails here.
        row.ParamByName(QStringLiteral("r")).Clear();
        row.Open();
    } catch (const Exception &) {
        return nullptr;
    }
    reader->m_columnType = row.Fields()[0].DataType();
    row.Close();
    return reader;
}

TSqliteLobReader::TSqliteLobReader(sqlite3 *handle, const QByteArray &schema, const QByteArray &table,
                                   const QByteArray &column)
    : m_handle(handle), m_schema(schema), m_table(table), m_column(column)
{
}

TSqliteLobReader::~TSqliteLobReader()
{
    sqlite3_blob_close(m_blob);
}

QString TSqliteLobReader::RowSelect(const QString &quotedColumn, const QString &select)
{
    const QString head = QStringLiteral("select ") + quotedColumn;
    if (!select.startsWith(head))
        return QString();
    // typeof() reads the value's type from the row's header, not the value.
    return QStringLiteral("select _rowid_ as qv_rowid, typeof(") + quotedColumn + QStringLiteral(") as qv_type")
        + select.mid(head.size());
}

bool TSqliteLobReader::Open(qint64 rowid)
{
    // Moving an open handle to another row is far cheaper than opening one:
    // an open compiles a statement.
    if (m_blob && sqlite3_blob_reopen(m_blob, rowid) == SQLITE_OK)
        return true;
    // A failed reopen leaves the handle unusable; a NULL or a number fails to open.
    sqlite3_blob_close(m_blob);
    m_blob = dac::OpenSqliteBlob(m_handle, m_schema, m_table, m_column, rowid);
    return m_blob != nullptr;
}

bool TSqliteLobReader::WriteTo(qint64 rowid, const QString &type, TWholeFileWriter &out)
{
    if (type == u"null")
        return false;
    if ((type == u"blob" || type == u"text") && Open(rowid)) {
        const int size = sqlite3_blob_bytes(m_blob);
        if (m_piece.size() < qMin<qsizetype>(size, kPiece))
            m_piece.resize(qMin<qsizetype>(size, kPiece));
        for (int at = 0; at < size;) {
            const int n = int(qMin<qsizetype>(size - at, kPiece));
            // A damaged file or a failing disk ends the run: part of the
            // value is written already, and later values fail the same way.
            if (const int rc = sqlite3_blob_read(m_blob, m_piece.data(), n, at); rc != SQLITE_OK)
                dac::RaiseDatabaseError(QString::fromUtf8(sqlite3_errstr(rc)), TProviderKind::SQLite,
                                        QString::number(rc));
            out.Write(m_piece.constData(), n);
            at += n;
        }
        return true;
    }
    // A number, or a value the pieces cannot reach: as the ordinary select gives it.
    TUniQuery &row = *m_rowQuery;
    row.ParamByName(QStringLiteral("r")).SetAsLargeInt(rowid);
    row.Open();
    const TUniField &value = row.Fields()[0];
    const bool isNull = value.IsNull();
    const QByteArray bytes = value.AsBytes();
    row.Close();
    if (isNull)
        return false;
    out.Write(bytes);
    return true;
}
