#pragma once
// The live databases the LOB tests run against, with the column types each
// needs, and small helpers for files and rows.
#include "platform/dac/UniConnection.h"
#include "platform/dac/UniQuery.h"
#include "support/LiveServers.h"
#include "support/TestEnv.h"
#include "support/TestFiles.h"

#include <QDir>
#include <memory>
#include <ostream>

namespace lobtest {

struct Backend {
    const char *label;
    const char *provider;
    const char *intType;
    const char *textType;
    const char *blobType;
    const char *clobType;
    const char *dateType;
    const char *bytesOf; // SQL giving a text column's stored bytes in hexadecimal
};

inline const Backend kBackends[] = {
    {"SQLite", "SQLite", "integer", "varchar(400)", "blob", "text", "date", "hex(cast(%1 as blob))"},
    {"PostgreSQL", "PostgreSQL", "integer", "varchar(400)", "bytea", "text", "date", "encode(convert_to(%1, 'UTF8'), 'hex')"},
    {"MariaDB", "MySQL", "int", "varchar(400)", "longblob", "longtext", "date", "hex(%1)"},
    {"OdbcPostgres", "ODBC", "integer", "varchar(400)", "bytea", "text", "date", "encode(convert_to(%1, 'UTF8'), 'hex')"},
    {"OdbcMariaDB", "ODBC", "int", "varchar(400)", "longblob", "longtext", "date", "hex(%1)"},
    {"OdbcSqlite", "ODBC", "integer", "varchar(400)", "blob", "text", "date", "hex(cast(%1 as blob))"},
};

inline void PrintTo(const Backend &b, std::ostream *os) { *os << b.label; }

// A new connection; SQLite databases live in the given folder's "t.db".
inline std::unique_ptr<TUniConnection> Connect(const Backend &b, const QString &sqliteFolder)
{
    return testenv::connectBackend(QString::fromLatin1(b.label), QString::fromLatin1(b.provider),
                                   QDir(sqliteFolder).filePath(QStringLiteral("t.db")));
}

// Reproducible bytes that start and end with a NUL byte.
inline QByteArray RandomBytes(qsizetype size, quint32 seed)
{
    QByteArray bytes = testenv::randomBytes(size, seed);
    if (size > 0) {
        bytes[0] = 0;
        bytes[size - 1] = 0;
    }
    return bytes;
}

inline void WriteFile(const QString &path, const QByteArray &bytes)
{
    if (!testenv::writeFile(path, bytes))
        throw EInOutError(QStringLiteral("cannot write ") + path);
}

}
