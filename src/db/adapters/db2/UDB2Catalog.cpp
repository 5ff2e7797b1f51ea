/*
 * Reads DB2 catalog data: schema names, the current schema, and each column's key and identity
 * flags from syscat.COLUMNS. The schema reads swallow Exception and give empty results, while
 * Constraints lets query errors through.
 */
#include "db/adapters/db2/UDB2Catalog.h"

#include "platform/Exceptions.h"

namespace DB2Catalog {

QStringList Schemas(TUniConnection *connection)
{
    // A catalog the server does not have (or lets no one read) gives no names.
    auto trimmedColumn = [connection](const QString &sql, const QString &column) {
        QStringList list;
        try {
            for (const QString &name : TCatalogQuery::Run(connection, sql).Texts(column))
                list << name.trimmed();
        } catch (const Exception &) {
        }
        return list;
    };
    const QStringList list =
        trimmedColumn(QStringLiteral("select name from sysibm.SYSSCHEMATA"), QStringLiteral("NAME"));
    // sysibm.SYSSCHEMATA is tried first. Only when it yields no names, whether through failure or
    // an empty result, are the distinct schemas of systables read.
    if (!list.isEmpty())
        return list;
    return trimmedColumn(QStringLiteral("select distinct table_schema from systables"), QStringLiteral("TABLE_SCHEMA"));
}

QString DefaultSchema(TUniConnection *connection)
{
    try {
        const TCatalogRows rows =
            TCatalogQuery::Run(connection, QStringLiteral("select CURRENT schema from sysibm.sysdummy1"));
        // With no row the schema is empty rather than an error.
        return rows.IsEmpty() ? QString() : rows.First(0).trimmed();
    } catch (const Exception &) {
        return QString();
    }
}

void Constraints(TUniConnection *connection, const QString &schema, const QString &table, TTableInfo &info)
{
    CatalogLog(QStringLiteral("TDB2DBDictionary.GetConstraints: ") + schema + QLatin1Char('.') + table);
    QString sql = QStringLiteral("SELECT COLNAME, KEYSEQ, GENERATED FROM syscat.COLUMNS WHERE \n");
    TCatalogParams params;
    // Without a schema the tabschema test is left out, so a table name found in several schemas
    // gets rows from all of them.
    if (!schema.isEmpty()) {
        sql += QStringLiteral("tabschema=:schema and \n");
        params << qMakePair(QStringLiteral("schema"), schema);
    }
    sql += QStringLiteral("tabname=:table ORDER BY COLNO");
    params << qMakePair(QStringLiteral("table"), table);
    const TCatalogRows rows = TCatalogQuery::Run(connection, sql, params);
    for (int r = 0; r < rows.Count(); ++r) {
        const QString column = rows.Text(r, QStringLiteral("COLNAME"));
        // Every column gets an explicit value, overwriting any earlier one. KEYSEQ 1 or 2 gives
        // "-1" and KEYSEQ 0 gives "0". GENERATED "D" gives "-1", and any other text gives "0".
        SetStringsValue(info.PrimaryKeys, column,
                        rows.Integer(r, QStringLiteral("KEYSEQ")) > 0 ? QStringLiteral("-1") : QStringLiteral("0"));
        SetStringsValue(info.AutoIncrements, column,
                        rows.Text(r, QStringLiteral("GENERATED")) == QLatin1String("D") ? QStringLiteral("-1")
                                                                                        : QStringLiteral("0"));
    }
}

}
