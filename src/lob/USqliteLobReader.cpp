#include "lob/USqliteLobReader.h"

#include "platform/Exceptions.h"

#include <QFile>
#include <sqlite3.h>

TSqliteLobReader::TSqliteLobReader(sqlite3 *handle, const QString &schema, const QString &table, const QString &column)
    : m_handle(handle), m_schema(schema.isEmpty() ? QByteArray("main") : schema.toUtf8()), m_table(table.toUtf8()),
      m_column(column.toUtf8())
{
}

TSqliteLobReader::~TSqliteLobReader()
{
    sqlite3_blob_close(m_blob);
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

bool TSqliteLobReader::SaveToFile(qint64 rowid, const QString &fileName)
{
    if (!Open(rowid))
        return false;
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EInOutError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
    const int size = sqlite3_blob_bytes(m_blob);
    if (m_piece.size() < qMin<qsizetype>(size, kPiece))
        m_piece.resize(qMin<qsizetype>(size, kPiece));
    for (int at = 0; at < size;) {
        const int n = int(qMin<qsizetype>(size - at, kPiece));
        if (const int rc = sqlite3_blob_read(m_blob, m_piece.data(), n, at); rc != SQLITE_OK)
            throw EDatabaseError(QString::fromUtf8(sqlite3_errstr(rc)));
        if (file.write(m_piece.constData(), n) != n) {
            const QString error = file.errorString();
            file.close();
            throw EInOutError(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, error));
        }
        at += n;
    }
    if (!file.flush()) {
        const QString error = file.errorString();
        file.close();
        throw EInOutError(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, error));
    }
    file.close();
    return true;
}
