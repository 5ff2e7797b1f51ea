/*
 * Reads the Oracle dictionary views through TCatalogQuery::Run and turns the rows into a schema
 * list, the session schema, type texts and a TTableInfo. Each table query gets its bind values
 * from filter, which binds the dequoted table name and, for a non-empty schema, adds an owner
 * condition on the owner column that query names. TableInfo runs three queries in turn, columns,
 * indexes and primary-key constraints, and fills one TTableInfo from all three.
 */
#include "db/adapters/oracle/UOracleCatalog.h"

#include "db/adapters/oracle/UOraUtil.h"
#include "platform/Exceptions.h"

namespace {

// The SQL fragment and bind values of one query; condition stays empty without a schema, so the
// query then matches the table name in every owner.
struct OwnerFilter {
    QString condition;
    TCatalogParams params;
};

// The table name always, the owner only when a schema is given.
OwnerFilter filter(const QString &schema, const QString &table, const QString &ownerColumn)
{
    OwnerFilter f;
    f.params << qMakePair(QStringLiteral("table_name"), TrimQuotedName(table));
    const QString owner = TrimQuotedName(schema);
    // For schema "HR" and ownerColumn "OWNER" the condition is " and OWNER=:owner " and params
    // hold both table_name and owner.
    if (!schema.isEmpty()) {
        f.condition = QStringLiteral(" and ") + ownerColumn + QStringLiteral("=:owner ");
        f.params << qMakePair(QStringLiteral("owner"), owner);
    }
    return f;
}

}

namespace OracleCatalog {

QStringList Schemas(TUniConnection *connection)
{
    // The UNION ALL adds PUBLIC to the user names, and order by 1 sorts the combined rows by that
    // single column.
    const TCatalogRows rows = TCatalogQuery::Run(
        connection,
        QStringLiteral(
            "select username from sys.all_users  union all  select 'PUBLIC' username from dual  order by 1"));
    QStringList list;
    for (int r = 0; r < rows.Count(); ++r)
        list << rows.First(r);
    return list;
}

QString DefaultSchema(TUniConnection *connection)
{
    try {
        const TCatalogRows rows = TCatalogQuery::Run(
            connection, QStringLiteral("select SYS_CONTEXT('USERENV','CURRENT_SCHEMA') CURRENT_SCHEMA from dual"));
        // Only the first column of the first row is used, trimmed.
        return rows.IsEmpty() ? QString() : rows.First(0).trimmed();
    } catch (const Exception &) {
        return QString();
    }
}

QString TypeText(const QString &dataType, const QString &precision, const QString &scale, const QString &charLength)
{
    const QString t = dataType.toLower();
    if (t == QLatin1String("number")) {
        // NUMBER without precision is a floating decimal: "number", never "number(,)".
        if (precision.isEmpty() && scale.isEmpty())
            return t;
        // Scale without precision passes "*" as the precision, e.g. scale "2" gives
        // TypeWithPrecision("number", "*", "2"); precision alone goes to TypeWithLength.
        if (precision.isEmpty())
            return TypeWithPrecision(t, QStringLiteral("*"), scale);
        if (scale.isEmpty())
            return TypeWithLength(t, precision);
        return TypeWithPrecision(t, precision, scale);
    }
    // Any type containing "char", such as varchar2 or nvarchar2, takes the character length rather
    // than a byte precision; other types such as date or blob come back lowercased.
    if (t.contains(QLatin1String("char")))
        return TypeWithLength(t, charLength);
    return t;
}

TTableInfo TableInfo(TUniConnection *connection, const QString &schema, const QString &table)
{
    TTableInfo info(schema, table);

    // f is rebuilt before each query because each names its owner column differently.
    OwnerFilter f = filter(schema, table, QStringLiteral("OWNER"));
    const TCatalogRows columns = TCatalogQuery::Run(
        connection,
        QStringLiteral("SELECT COLUMN_NAME,DATA_TYPE,CHAR_LENGTH,DATA_PRECISION,DATA_SCALE, NULLABLE, DATA_DEFAULT "
                       "FROM ALL_TAB_COLUMNS WHERE TABLE_NAME=:table_name ")
            + f.condition + QStringLiteral(" order by COLUMN_ID"),
        f.params);
    for (int r = 0; r < columns.Count(); ++r) {
        const QString name = columns.Text(r, QStringLiteral("COLUMN_NAME"));
        info.FieldNames << name;
        SetStringsValue(
            info.FieldTypes, name,
            TypeText(columns.Text(r, QStringLiteral("DATA_TYPE")), columns.Text(r, QStringLiteral("DATA_PRECISION")),
                     columns.Text(r, QStringLiteral("DATA_SCALE")), columns.Text(r, QStringLiteral("CHAR_LENGTH"))));
        SetStringsValue(info.NotNulls, name,
                        columns.Text(r, QStringLiteral("NULLABLE")) == QLatin1String("N") ? QStringLiteral("-1")
                                                                                          : QStringLiteral("0"));
        SetStringsValue(info.DefaultValues, name, columns.Text(r, QStringLiteral("DATA_DEFAULT")));
    }

    // The ALL_ views also show the indexes of tables in other schemas.
    f = filter(schema, table, QStringLiteral("i.TABLE_OWNER"));
    // Rows arrive ordered by index name, then column position, so the columns of one index reach
    // AddIndexRow one after another in index order; UNIQUENESS = 'UNIQUE' sets the unique flag.
    const TCatalogRows indexes = TCatalogQuery::Run(
        connection,
        QStringLiteral("SELECT c.column_name, i.index_name, i.uniqueness FROM all_ind_columns c, all_indexes i "
                       "where c.index_owner=i.owner and c.index_name=i.index_name and c.table_name=i.table_name "
                       "and i.TABLE_NAME=:table_name ")
            + f.condition + QStringLiteral(" order by i.index_name, c.column_position"),
        f.params);
    // The key comes from the constraints below, not from its index.
    for (int r = 0; r < indexes.Count(); ++r)
        AddIndexRow(info, indexes.Text(r, QStringLiteral("INDEX_NAME")), indexes.Text(r, QStringLiteral("COLUMN_NAME")),
                    false, indexes.Text(r, QStringLiteral("UNIQUENESS")) == QLatin1String("UNIQUE"));

    f = filter(schema, table, QStringLiteral("cons.owner"));
    const TCatalogRows keys = TCatalogQuery::Run(
        connection,
        QStringLiteral("SELECT cols.column_name FROM all_constraints cons, all_cons_columns cols "
                       "WHERE cons.constraint_type = 'P' AND cons.constraint_name = cols.constraint_name "
                       "AND cons.table_name = cols.table_name AND cons.owner = cols.owner "
                       "AND cons.table_name=:table_name ")
            + f.condition + QStringLiteral(" order by cols.position"),
        f.params);
    // Each column of the table's 'P' constraint gets "-1" in PrimaryKeys; a table without a
    // primary key leaves PrimaryKeys empty.
    for (int r = 0; r < keys.Count(); ++r)
        SetStringsValue(info.PrimaryKeys, keys.Text(r, QStringLiteral("COLUMN_NAME")), QStringLiteral("-1"));
    return info;
}

QStringList DBFieldTypes(TUniConnection *connection, const QString &schema, const QString &table)
{
    const OwnerFilter f = filter(schema, table, QStringLiteral("OWNER"));
    const TCatalogRows rows = TCatalogQuery::Run(
        connection,
        QStringLiteral("SELECT COLUMN_NAME,DATA_TYPE FROM ALL_TAB_COLUMNS WHERE TABLE_NAME=:table_name ") + f.condition
            + QStringLiteral(" order by COLUMN_ID"),
        f.params);
    QStringList list;
    // Unlike TableInfo, the DATA_TYPE is stored as read, without TypeText, so no length or
    // precision is added.
    for (int r = 0; r < rows.Count(); ++r)
        SetStringsValue(list, rows.Text(r, QStringLiteral("COLUMN_NAME")), rows.Text(r, QStringLiteral("DATA_TYPE")));
    return list;
}

}
