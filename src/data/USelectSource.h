#pragma once
// Reads a SELECT text far enough to tell whether its rows come from one table
// and which result column is which table column: the one shape of result
// whose rows can be written back. Anything else (joins, grouping, unions,
// DISTINCT, sub-selects in FROM) is reported as not simple.
#include "platform/dac/UniSqlText.h"

#include <QList>
#include <QString>

struct TSelectItem {
    enum Kind { Star, Column, Expression };
    Kind kind = Expression;
    // Column: the table column named (quotes removed) and whether it was quoted.
    QString column;
    bool quoted = false;
    // The name the result gives the item: its alias, else the column name.
    QString outputName;
};

struct TSelectSource {
    bool simple = false;
    // The select text read.
    QString sql;
    // The table as written (schema part optional), quotes removed.
    QString schema;
    QString table;
    bool tableQuoted = false;
    // The table reference exactly as typed ("public.\"My T\"").
    QString tableText;
    QList<TSelectItem> items;
    // Offset in the text of the top-level FROM: hidden columns go before it.
    qsizetype fromPos = -1;

    // The select text with extra columns appended to its select list.
    QString withExtraColumns(const QString &sql, const QStringList &expressions) const;
};

// Reads the text as the session does (its quoting and escaping rules).
TSelectSource ParseSelectSource(const QString &sql, const TSqlRules &rules);
