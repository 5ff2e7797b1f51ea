#pragma once
// The files of the database a connection reads from on this machine (a
// SQLite file with its journal, directly or through ODBC; a DBF folder's
// tables and memo files), so
// that an export or merge never writes over them: the file would be replaced
// by a value and the database lost.
#include <QString>

class TUniConnection;

class TDatabaseFiles {
public:
    explicit TDatabaseFiles(TUniConnection *connection);
    // Whether writing path would replace one of those files.
    bool Holds(const QString &path) const;

private:
    QString m_sqliteFile; // the SQLite database, by its canonical path
    QString m_dbfFolder;  // the DBF folder, by its canonical path
    // How the SQLite file's folder compares names, as its file system answers.
    Qt::CaseSensitivity m_nameCase = Qt::CaseSensitive;
};
