/*
 * Marks the key columns of an Access table description. A column named id is taken at once.
 * Otherwise the driver's SpecialColumns rows for the table are scanned.
 */
#include "db/adapters/access/UAccessCatalog.h"

namespace AccessCatalog {

void Constraints(TUniConnection *connection, const QString &schema, const QString &table, TTableInfo &info)
{
    CatalogLog(QStringLiteral("TAccessDBDictionary.GetConstraints: ") + schema + QLatin1Char('.') + table);
    for (const QString &field : std::as_const(info.FieldNames)) {
        // Returning at the first id column leaves only that column flagged and skips the driver
        // query.
        if (field.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0) {
            SetStringsValue(info.PrimaryKeys, field, QStringLiteral("-1"));
            CatalogLog(QStringLiteral("TAccessDBDictionary.GetConstraints: guess pk is id column."));
            return;
        }
    }
    const TCatalogRows rows =
        TCatalogQuery::RunMetaData(connection, QStringLiteral("SpecialColumns"),
                                   {{QStringLiteral("TABLE_SCHEMA"), schema}, {QStringLiteral("TABLE_NAME"), table}});
    bool haveLowest = false;
    int lowest = 0;
    for (int r = 0; r < rows.Count(); ++r) {
        const int position = rows.Integer(r, QStringLiteral("COLUMN_POSITION"));
        // A row is marked when its COLUMN_POSITION is lower than that of every earlier row, and
        // marks already set stay. For example, positions 2 then 1 mark both columns.
        if (!haveLowest || position < lowest) {
            haveLowest = true;
            lowest = position;
            SetStringsValue(info.PrimaryKeys, rows.Text(r, QStringLiteral("COLUMN_NAME")), QStringLiteral("-1"));
        }
    }
}

}
