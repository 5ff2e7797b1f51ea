#include "platform/dac/DacSqliteBlob.h"

#include <sqlite3.h>

namespace dac {

sqlite3_blob *OpenSqliteBlob(sqlite3 *db, const QByteArray &schema, const QByteArray &table, const QByteArray &column,
                             qint64 rowid)
{
    sqlite3_blob *blob = nullptr;
    if (sqlite3_blob_open(db, schema.constData(), table.constData(), column.constData(), rowid, 0, &blob) == SQLITE_OK)
        return blob;
    // A failed open may still leave a handle to close.
    sqlite3_blob_close(blob);
    return nullptr;
}

}
