#include "lob/USqliteLobReader.h"

#include "platform/Exceptions.h"
#include "platform/UWholeFileWriter.h"
#include "platform/dac/DacFailure.h"
#include "platform/dac/UniConnection.h"
#include "platform/dac/UniQuery.h"

#include <sqlite3.h>

std::unique_ptr<TSqliteLobReader> TSqliteLobReader::Create(TUniConnection *connection, const QString &schema,
                                                           const QString &table, const QString &column,
                                                           const QString &quotedColumn, const QString &qualifiedTable)
{
    sqlite3 *handle =
        connection && connection->ProviderKind() == TProviderKind::SQLite ? connection->SqliteHandle() : nullptr;
    if (!handle)
        return nullptr;
    // The pieces are the stored bytes: text reads as UTF-8 only in a UTF-8
    // database, and a column that takes the rowid's name would hide it.
    TUniQuery probe(connection);
    probe.SetSQL(QStringLiteral("select (select encoding from pragma_encoding) = 'UTF-8', "
                                "(select count(*) from pragma_table_info(:t, :s) "
                                "where lower(name) in ('rowid', '_rowid_', 'oid'))"));
    probe.ParamByName(QStringLiteral("t")).SetAsString(table);
    probe.ParamByName(QStringLiteral("s")).SetAsString(schema.isEmpty() ? QStringLiteral("main") : schema);
    probe.Open();
    if (!probe.Fields()[0].AsBoolean() || probe.Fields()[1].AsInteger() != 0)
        return nullptr;
    probe.Close();
    std::unique_ptr<TSqliteLobReader> reader(new TSqliteLobReader(handle, schema, table, column));
    reader->m_quotedColumn = quotedColumn;
    reader->m_rowQuery = std::make_unique<TUniQuery>(connection);
    TUniQuery &row = *reader->m_rowQuery;
    row.SetSQL(QStringLiteral("select ") + quotedColumn + QStringLiteral(" from ") + qualifiedTable
               + QStringLiteral(" where _rowid_ = :r"));
    try {
        row.Prepare();
        // With no row, for the column's type; a view or a table without rowid fails here.
        row.ParamByName(QStringLiteral("r")).Clear();
        row.Open();
    } catch (const Exception &) {
        return nullptr;
    }
    reader->m_columnType = row.Fields()[0].DataType();
    row.Close();
    return reader;
}

TSqliteLobReader::TSqliteLobReader(sqlite3 *handle, const QString &schema, const QString &table, const QString &column)
    : m_handle(handle), m_schema(schema.isEmpty() ? QByteArray("main") : schema.toUtf8()), m_table(table.toUtf8()),
      m_column(column.toUtf8())
{
}

TSqliteLobReader::~TSqliteLobReader()
{
    sqlite3_blob_close(m_blob);
}

QString TSqliteLobReader::RowSelect(const QString &select) const
{
    const QString head = QStringLiteral("select ") + m_quotedColumn;
    if (!select.startsWith(head))
        return QString();
    // typeof() reads the value's type from the row's header, not the value.
    return QStringLiteral("select _rowid_ as qv_rowid, typeof(") + m_quotedColumn + QStringLiteral(") as qv_type")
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
    m_blob = nullptr;
    if (sqlite3_blob_open(m_handle, m_schema.constData(), m_table.constData(), m_column.constData(), rowid, 0, &m_blob)
        == SQLITE_OK)
        return true;
    sqlite3_blob_close(m_blob);
    m_blob = nullptr;
    return false;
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
