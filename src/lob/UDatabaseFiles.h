#pragma once
// The files of the database a connection reads from on this machine (the
// kind names them: a SQLite file with its journal, directly or through ODBC;
// a DBF folder's tables and memo files), so
// that an export or merge never writes over them: the file would be replaced
// by a value and the database lost.
#include "platform/dac/UniKind.h"

#include <QString>

class TUniConnection;

class TDatabaseFiles {
public:
    explicit TDatabaseFiles(TUniConnection *connection);
    // Whether writing path would replace one of those files.
    bool Holds(const QString &path) const;

private:
    TDatabaseLocation m_files; // as the connection's kind names them
    // How the database file's folder compares names, as its file system answers.
    Qt::CaseSensitivity m_nameCase = Qt::CaseSensitive;
};
