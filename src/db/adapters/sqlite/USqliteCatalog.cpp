#include "db/adapters/sqlite/USqliteCatalog.h"

#include "platform/Exceptions.h"

#include <QRegularExpression>

namespace {
const char *const kTableInfoSql = "SELECT name, pk FROM pragma_table_info(:table) ORDER BY cid";

// True when the table's stored CREATE statement contains AUTOINCREMENT as a whole word, in any
// case; false when the table has no sqlite_master row. The pattern is compiled once and reused.
bool declaresAutoIncrement(TUniConnection *connection, const QString &table)
{
    const TCatalogRows rows = TCatalogQuery::Run(
        connection, QStringLiteral("SELECT sql FROM sqlite_master WHERE type='table' and name=:table"),
        {{QStringLiteral("table"), table}});
    static const QRegularExpression keyword(QStringLiteral("\\bAUTOINCREMENT\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    return !rows.IsEmpty() && keyword.match(rows.Text(0, QStringLiteral("sql"))).hasMatch();
}

struct KeyColumn {
    QString name;
    QString position; // "1", "2", ...: the column's place in the key
};

// The table's key columns in column order.
QList<KeyColumn> keyColumns(TUniConnection *connection, const QString &table)
{
    const TCatalogRows rows =
        TCatalogQuery::Run(connection, QString::fromLatin1(kTableInfoSql), {{QStringLiteral("table"), table}});
    QList<KeyColumn> keys;
    for (int r = 0; r < rows.Count(); ++r) {
        // pk is 0 for columns outside the key and otherwise the 1-based place in the key, so
        // PRIMARY KEY(b, a) on columns a, b gives a "2" and b "1". The list stays in column order,
        // not key order.
        const QString pk = rows.Text(r, QStringLiteral("pk"));
        if (!pk.isEmpty() && pk != QLatin1String("0"))
            keys.append({rows.Text(r, QStringLiteral("name")), pk});
    }
    return keys;
}
}

namespace SqliteCatalog {

void Constraints(TUniConnection *connection, const QString &schema, const QString &table, TTableInfo &info)
{
    CatalogLog(QStringLiteral("TSqliteDBDictionary.GetConstraints: ") + schema + QLatin1Char('.') + table);
    const QList<KeyColumn> keys = keyColumns(connection, table);
    for (const KeyColumn &key : keys)
        SetStringsValue(info.PrimaryKeys, key.name, key.position);
    if (keys.isEmpty())
        return;
    // SQLite creates sqlite_sequence only once some AUTOINCREMENT table exists, so this query can
    // fail. The failure is logged, AutoIncrements stays as it was, and the primary keys already
    // set remain.
    try {
        const TCatalogRows count =
            TCatalogQuery::Run(connection, QStringLiteral("SELECT COUNT(1) c FROM sqlite_sequence WHERE name=:table"),
                               {{QStringLiteral("table"), table}});
        bool autoIncrement = !count.IsEmpty() && count.Integer(0, QStringLiteral("c")) > 0;
        // A table declared AUTOINCREMENT has no sqlite_sequence row until its
        // first insert; its declaration says it all the same.
        if (!autoIncrement)
            autoIncrement = declaresAutoIncrement(connection, table);
        // The marker goes on the last key column in column order, which for a single-column key is
        // the key itself.
        if (autoIncrement)
            SetStringsValue(info.AutoIncrements, keys.last().name, QStringLiteral("-1"));
    } catch (const Exception &e) {
        CatalogLog(QStringLiteral("TSqliteDBDictionary.GetConstraints: ") + e.message());
    }
}

QStringList UniqueIndexFields(TUniConnection *connection, const QString &schema, const QString &table)
{
    CatalogLog(QStringLiteral("TSqliteDBDictionary.GetUniqueIndexFields: ") + schema + QLatin1Char('.') + table);
    QStringList list;
    for (const KeyColumn &key : keyColumns(connection, table))
        list << key.name;
    return list;
}

// Takes the list by value, removes only the first name equal to sqlite_sequence in any case, and
// returns the copy.
QStringList WithoutSequenceTable(QStringList tables)
{
    for (int i = 0; i < tables.size(); ++i) {
        if (tables.at(i).compare(QLatin1String("sqlite_sequence"), Qt::CaseInsensitive) == 0) {
            tables.removeAt(i);
            break;
        }
    }
    return tables;
}

}
