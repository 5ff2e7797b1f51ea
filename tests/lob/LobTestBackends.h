#pragma once
// The live databases the LOB tests run against, and small helpers for files
// and rows.
#include "platform/dac/UniConnection.h"
#include "platform/dac/UniQuery.h"
#include "support/LiveServers.h"
#include "support/TestBackends.h"
#include "support/TestEnv.h"
#include "support/TestFiles.h"

#include <QDir>
#include <memory>
#include <vector>

namespace lobtest {

using testenv::Backend;

// SQLite, the servers and the ODBC sources.
inline const std::vector<Backend> kBackends = testenv::sqlBackends();

// A new connection; SQLite databases live in the given folder's "t.db".
inline std::unique_ptr<TUniConnection> Connect(const Backend &b, const QString &sqliteFolder)
{
    return testenv::connect(b, QDir(sqliteFolder).filePath(QStringLiteral("t.db")));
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
