#pragma once
// Reading SQL text the way the server will: named parameters and statement
// boundaries are only recognised outside quotes, comments and (PostgreSQL)
// dollar-quoted bodies.
#include <QString>
#include <QStringList>

enum class TSqlDialect { Generic, SQLite, PostgreSQL, MySQL, SQLServer, Oracle, DB2, Access };

struct TParsedSql {
    // The text with every parameter replaced by "?".
    QString text;
    // Parameter name of each "?" in order; a name used twice appears twice.
    QStringList positions;
    // Distinct names in order of first use.
    QStringList names;
};

// Finds ":name" parameters. A name runs up to a blank, a line end or one of
// , ; ( ) = < > + - * / | ' " [ ] ! ? : and may hold dots and any letters;
// ":"name"" and ":[name]" allow blanks. "::" (casts) is left alone, as is a
// ":" inside quotes or comments.
TParsedSql ParseSqlParams(const QString &sql, TSqlDialect dialect = TSqlDialect::Generic);

// Splits a script into statements at ";" and at separator lines ("GO" on
// SQL Server and generally, "/" alone on a line). Bodies of procedures,
// functions, triggers and anonymous blocks are kept whole. MySQL's
// "DELIMITER xx" lines change the terminator. Empty statements and pure
// comments are dropped; the terminator is not part of a statement.
QStringList SplitSqlScript(const QString &script, TSqlDialect dialect = TSqlDialect::Generic);

// True when the first keyword of the statement (after comments and
// parentheses) is one that returns rows (SELECT, WITH, VALUES, SHOW, PRAGMA,
// EXPLAIN, DESCRIBE).
bool SqlLooksLikeQuery(const QString &sql);
