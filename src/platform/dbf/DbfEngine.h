#pragma once
// The DBF engine: an SQLite connection on which every .dbf file of one folder
// is a table (an SQLite virtual table of the module "dbf").
//
// Column types declared to SQLite, by DBF field type:
//   C  VARCHAR(n)      N  NUMERIC(n,d)    F  FLOAT(n,d)     D  DATE (text yyyy-mm-dd)
//   L  LOGICAL (1/0)   M  MEMO            G  GENERAL        B/P/W  BLOB (binary memo)
//   I  INTEGER         Y  CURRENCY        T  DATETIME       B (Visual FoxPro)  DOUBLE
// The rowid of a table is the record number. Deleted records are not shown;
// DELETE marks records deleted. Memo values come back as they were written:
// text as text, a blob byte for byte, except where a dBase memo, which has no
// text/binary mark, reads bytes as text (see README.md).
//
// Statements SQLite would run on its own in-memory database instead of on
// the files are taken over (CREATE TABLE writes a new .dbf file) or refused
// with a message (CREATE INDEX, ALTER TABLE, CREATE VIEW, CREATE TRIGGER):
// run every statement through executeSpecial() first.
#include "platform/dbf/DbfTable.h"

#include <QString>
#include <QStringList>

struct sqlite3;
class QSqlDatabase;

namespace dbf {

class DbfEngine {
public:
    // Presents every .dbf file of folder as a table of the open connection db.
    // New tables are written in createFormat.
    static void attach(sqlite3 *db, const QString &folder, Format createFormat);
    // The same on an open Qt "QSQLITE" connection (an in-memory one, as a rule);
    // formatOption is the logon's DBFFormat text ("dfdBaseIV", "dfFoxPro2", ...).
    static void attach(const QSqlDatabase &db, const QString &folder, const QString &formatOption);

    // Runs the statement when it is one the engine must handle itself and
    // returns true; returns false when SQLite should run it as it is.
    // Throws EDatabaseError for a statement the DBF files cannot honour.
    static bool executeSpecial(sqlite3 *db, const QString &sql);
    static bool executeSpecial(const QSqlDatabase &db, const QString &sql);

    // The plain "not authorized" of SQLite, explained: the last statement the
    // engine's guard refused on db (empty when none).
    static QString lastRefusal(sqlite3 *db);

    // Files of the folder that could not be presented as tables, each with
    // the reason ("name.dbf: message").
    static QStringList skippedFiles(sqlite3 *db);
    // message with the reason the engine did not present a table, when it
    // names one ("no such table: x" where x.dbf was refused).
    static QString explainFailure(sqlite3 *db, const QString &message);

    // The connection's sqlite3 handle, or nullptr when it is not an open
    // QSQLITE connection.
    static sqlite3 *handleOf(const QSqlDatabase &db);

    // Where the engine's warnings go (files of a folder not shown as tables);
    // set by the logging unit, which sits on a higher floor.
    static void setWarningLogger(void (*logger)(const QString &text));
};

}
