#pragma once
// The database kinds this machine reaches, each once: how a test names it, the
// column types it takes, how to read a text column's stored bytes, how to
// connect to it (the program's connection, a direct check connection, the
// program's command-line logon). Tests pick the kinds they need by label.
#include "support/LiveServers.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <ostream>
#include <vector>

namespace testenv {

struct Backend {
    const char *label;    // "SQLite", "PostgreSQL", "MariaDB", "OdbcPostgres", "OdbcMariaDB", "OdbcSqlite", "DBF"
    const char *title;    // as a user names it: "ODBC PostgreSQL"
    const char *provider; // the data-access provider: "SQLite", "PostgreSQL", "MySQL", "ODBC", "DBF"
    const char *dbType;   // the program's database type: "SQLite", "PostgreSQL", "Mysql", "ODBC", "DBF"
    const char *intType;
    const char *nameType; // a short text column (names, folders)
    const char *blobType;
    const char *clobType;
    const char *dateType;
    const char *bytesOf;       // SQL giving a text column's stored bytes in hexadecimal (%1: the column)
    char quote;                // identifier quote
    char server = 0;           // 'S'QLite, 'P'ostgreSQL or 'M'ariaDB behind it, whichever client; 0 for DBF
    const char *qtDriver = ""; // the Qt SQL driver of a check connection
    const char *autoKey = "";  // an integer key the database numbers itself
    // Words of the server's message for a NOT NULL and a UNIQUE violation.
    const char *notNullWords = "";
    const char *uniqueWords = "";
};

inline const Backend kBackends[] = {
    {"SQLite", "SQLite", "SQLite", "SQLite", "integer", "varchar(200)", "blob", "text", "date", "hex(cast(%1 as blob))",
     '"', 'S', "QSQLITE", "integer primary key", "NOT NULL", "UNIQUE"},
    {"PostgreSQL", "PostgreSQL", "PostgreSQL", "PostgreSQL", "integer", "varchar(200)", "bytea", "text", "date",
     "encode(convert_to(%1, 'UTF8'), 'hex')", '"', 'P', "QPSQL", "serial primary key", "null value", "duplicate key"},
    {"MariaDB", "MariaDB", "MySQL", "Mysql", "int", "varchar(200)", "longblob", "longtext character set utf8mb4",
     "date", "hex(%1)", '`', 'M', "QMYSQL", "int auto_increment primary key", "cannot be null", "Duplicate entry"},
    {"OdbcPostgres", "ODBC PostgreSQL", "ODBC", "ODBC", "integer", "varchar(200)", "bytea", "text", "date",
     "encode(convert_to(%1, 'UTF8'), 'hex')", '"', 'P', "QPSQL", "serial primary key", "null value", "duplicate key"},
    {"OdbcMariaDB", "ODBC MariaDB", "ODBC", "ODBC", "int", "varchar(200)", "longblob", "longtext character set utf8mb4",
     "date", "hex(%1)", '`', 'M', "QMYSQL", "int auto_increment primary key", "cannot be null", "Duplicate entry"},
    {"OdbcSqlite", "ODBC SQLite", "ODBC", "ODBC", "integer", "varchar(200)", "blob", "text", "date",
     "hex(cast(%1 as blob))", '"', 'S', "QSQLITE", "integer primary key", "NOT NULL", "UNIQUE"},
    {"DBF", "DBF", "DBF", "DBF", "numeric(10)", "char(60)", "memo", "memo", "date", "", '"'},
};

inline void PrintTo(const Backend &b, std::ostream *os)
{
    *os << b.label;
}

// The kinds of these labels, in the order given; a label not in the table fails the test.
std::vector<Backend> backends(std::initializer_list<const char *> labels);
// The kinds the data-access tests run on: the servers, SQLite and the ODBC sources.
std::vector<Backend> sqlBackends();
const Backend &backend(const char *label);

// The program's connection, connected; SQLite uses file. Or pointed at b,
// not yet connected.
std::unique_ptr<TUniConnection> connect(const Backend &b, const QString &sqliteFile);
std::unique_ptr<TUniConnection> unconnected(const Backend &b, const QString &sqliteFile);
// Whether a server stands behind b (not a file), and a Qt SQL check
// connection (not yet open) to it under connName.
bool hasServer(const Backend &b);
QSqlDatabase checkDatabase(const Backend &b, const QString &connName);
// The program's command-line logon: file is the SQLite database or the DBF
// folder; MariaDB logs on as my, which it needs.
QStringList cmdLogon(const Backend &b, const QString &file = QString(), const LimitedMariaDbUser *my = nullptr);

}
