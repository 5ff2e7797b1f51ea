#pragma once
// Which table each column of a select's result comes from, as the database
// itself describes the statement (prepared, not run).
#include <QList>
#include <QString>
#include <optional>

class TUniConnection;

struct TColumnOrigin {
    // The table's schema as the database names it (MySQL: its database;
    // SQLite: "main" or the attached name) and the table; both empty for a
    // computed column.
    QString schema;
    QString table;
};

// One origin per result column; nullopt where the database cannot tell (an
// ODBC driver that gives no base tables). Raises EDatabaseError with the
// database's message when it refuses the text.
std::optional<QList<TColumnOrigin>> DescribeResultOrigins(TUniConnection &connection, const QString &sql);
