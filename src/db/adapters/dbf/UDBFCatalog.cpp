/*
 * Turns the DBF engine's IndexColumns metadata into table-info entries, and lists the indexed
 * columns by reading those entries back.
 */
#include "db/adapters/dbf/UDBFCatalog.h"

namespace DBFCatalog {

void Indexes(TUniConnection *connection, const QString &schema, const QString &table, TTableInfo &info)
{
    const TCatalogRows rows =
        TCatalogQuery::RunMetaData(connection, QStringLiteral("IndexColumns"),
                                   {{QStringLiteral("TABLE_SCHEMA"), schema}, {QStringLiteral("TABLE_NAME"), table}});
    // Each row keys both lists by the column name: a row for column "ID" stores kind "NON_UNIQUE"
    // and column "ID", both under "ID".
    for (int r = 0; r < rows.Count(); ++r) {
        const QString column = rows.Text(r, QStringLiteral("COLUMN_NAME"));
        SetStringsValue(info.IndexKinds, column, QStringLiteral("NON_UNIQUE"));
        SetStringsValue(info.IndexColumns, column, column);
    }
}

QStringList UniqueIndexFields(TUniConnection *connection, const QString &schema, const QString &table)
{
    TTableInfo info;
    info.Schema = schema;
    info.TableName = table;
    Indexes(connection, schema, table, info);
    QStringList list;
    // The index names are the column names, so each lookup returns the name itself and the list
    // holds the indexed columns in the order of IndexKinds.
    for (const QString &index : StringsNames(info.IndexKinds))
        list << StringsValue(info.IndexColumns, index);
    return list;
}

}
