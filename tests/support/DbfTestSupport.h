#pragma once
// Helpers of the DBF engine tests: an engine connection on a folder, SQL with
// bound values, and the independent Python readers/writers for cross-checks.
#include "platform/dbf/DbfEngine.h"
#include "support/TestFiles.h"

#include <QJsonDocument>
#include <QString>
#include <QVariant>
#include <functional>
#include <sqlite3.h>
#include <string>

namespace dbftest {

// An in-memory SQLite connection with the folder's DBF tables.
class Conn {
public:
    Conn(const QString &folder, dbf::Format format);
    ~Conn();
    sqlite3 *db() const { return m_db; }
    // Runs one statement through the engine first, then SQLite; throws
    // Exception (EDatabaseError) with SQLite's or the engine's message.
    void exec(const QString &sql, const QVariantList &binds = {});
    // Rows of a query, each a list of values (NULL = invalid QVariant,
    // text = QString, blob = QByteArray, numbers as qlonglong / double).
    QList<QVariantList> query(const QString &sql, const QVariantList &binds = {});
    QVariant scalar(const QString &sql, const QVariantList &binds = {});

private:
    sqlite3 *m_db = nullptr;
};

// Runs Python code with /usr/bin/python3 (args as sys.argv[1:]); fails the
// test on a non-zero exit. Returns standard output.
QByteArray python(const QString &code, const QStringList &args = {});
// python() whose output is one JSON document.
QJsonDocument pythonJson(const QString &code, const QStringList &args = {});

// Python source that defines dump(path): the records of a DBF file read by
// dbfread as JSON (bytes as {"b64": ...}, dates as ISO text).
QString dbfreadDumpCode();

using testenv::readFile;
using testenv::writeFile;

}
