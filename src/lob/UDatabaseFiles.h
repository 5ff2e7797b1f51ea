#pragma once
// The files of the database a connection reads from on this machine (the
// kind names them: a SQLite file with its journal, directly or through ODBC;
// a DBF folder's tables and memo files), so
// that an export or merge never writes over them: the file would be replaced
// by a value and the database lost.
#include "platform/UFileIdentity.h"
#include "platform/dac/UniKind.h"

#include <QString>

class TUniConnection;

class TDatabaseFiles {
public:
    explicit TDatabaseFiles(TUniConnection *connection);
    // Whether writing path would replace one of those files: by its name
    // (also one not there yet, a journal), or the file at the name is one
    // of them under another name (a hard link).
    bool Holds(const QString &path) const;
    // Whether lines appended to path (links followed, as an append does)
    // would go into one of them.
    bool TakesAppendsAt(const QString &path) const;
    // The database's file or folder, as a message names it.
    QString Name() const { return m_files.File.isEmpty() ? m_files.Folder : m_files.File; }

private:
    bool HoldsName(const QString &path) const;
    // Whether the file is one of the database's files that are there now.
    bool IsOneOf(const TFileIdentity &file) const;

    TDatabaseLocation m_files; // as the connection's kind names them
    // How the database file's folder compares names, as its file system answers.
    Qt::CaseSensitivity m_nameCase = Qt::CaseSensitive;
};
