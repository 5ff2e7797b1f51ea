#pragma once
// Helpers of the DBF engine tests: an engine connection on a folder, SQL with
// bound values, and the independent Python readers/writers for cross-checks.
#include "platform/dbf/DbfEngine.h"
#include "support/TestFiles.h"

#include <QJsonDocument>
#include <QList>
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

// One field of a table written by hand.
struct Field {
    QByteArray name;
    char type;
    int length;
    int decimals = 0;
    quint8 flags = 0;     // Visual FoxPro field flags
    qint32 nextValue = 0; // Visual FoxPro autoincrement
    quint8 step = 0;
};

// A table file as another program writes it: version, fields and records
// (the bytes after each record's deletion flag). dBase 7 (0x04 / 0x8C) gets
// 48-byte descriptors and its language driver name.
QByteArray tableFile(quint8 version, const QList<Field> &fields, const QList<QByteArray> &records,
                     quint8 languageDriver = 0x03);

// An empty memo file: dBase (.dbt, 512-byte blocks) or FoxPro (.fpt, 64).
QByteArray emptyMemo(bool foxPro);

using testenv::readFile;
using testenv::writeFile;

}
