#pragma once
// What a database kind must answer, in one place: a connection picks its
// kind once (ODBC: by the database behind the data source, asked at connect)
// and every caller asks the kind instead of looking at handles or names.
// Kinds that deliberately do nothing say so in their answer; the unknown
// kind raises, naming the question.
#include "platform/dac/UniSqlText.h"

#include <QString>
#include <QStringList>
#include <functional>

class TUniConnection;
enum class TProviderKind;

// What a read-only read runs its steps on; the export's guard provides it.
class TReadOnlySteps {
public:
    virtual ~TReadOnlySteps() = default;
    // Runs sql now and undo when the read ends (last first; empty: none).
    virtual void Run(const QString &sql, const QString &undo) = 0;
    // The first value of sql's first row, trimmed; empty when none.
    virtual QString Value(const QString &sql) = 0;
    // Statements from here run on the SQLite handle, past the DBF statement hook.
    virtual void OnSqliteHandle() = 0;
    // Runs undo when the read ends; it raises when it fails.
    virtual void AtEnd(std::function<void()> undo) = 0;
    // A transaction of the user's is open and cannot be made read-only.
    [[noreturn]] virtual void RefuseOpenTransaction() = 0;
};

// The files that hold a database on this machine (none for a server).
struct TDatabaseLocation {
    QString File;               // canonical path; its companions take its name plus a suffix
    QStringList FileSuffixes;   // "-journal", ...
    QString Folder;             // a folder whose tables are files, canonical path
    QStringList FolderSuffixes; // those files' suffixes, without regard to case
};

// How the database matches two spellings of an identifier.
enum class TNameCase {
    Ignored,   // names ignore case
    QuotedKept // a quoted name keeps its case; a bare one is folded
};

// The largest value one statement can carry; Bytes < 0: no limit known.
struct TValueLimit {
    qint64 Bytes = -1;
    QString Text;          // how the limit reads in a refusal, %1 its bytes
    bool PerValue = false; // of each value alone (text counted as UTF-16), not of the statement
};

class TUniKind {
public:
    TUniKind(const QString &name, TSqlDialect scriptDialect) : m_name(name), m_scriptDialect(scriptDialect) {}
    virtual ~TUniKind() = default;
    TUniKind(const TUniKind &) = delete;
    TUniKind &operator=(const TUniKind &) = delete;

    // "PostgreSQL", "ODBC (MySQL/MariaDB)", ...
    const QString &Name() const { return m_name; }
    // The rules a script is split by.
    TSqlDialect ScriptDialect() const { return m_scriptDialect; }

    // Every kind answers each question itself (a kind that leaves one out
    // does not compile); only the unknown kind raises.

    // Whether the engine holds a transaction open, also one a statement began.
    virtual bool InTransaction(TUniConnection &connection) const = 0;
    // Makes the database refuse every change until steps end the read.
    virtual void BeginReadOnly(TUniConnection &connection, TReadOnlySteps &steps) const = 0;
    virtual TDatabaseLocation Files(TUniConnection &connection) const = 0;
    virtual TNameCase NameCase() const = 0;
    virtual TValueLimit ValueLimit(TUniConnection &connection) const = 0;
    // Whether a value too long for its column is stored cut, with a warning,
    // unless the session's sql_mode is strict (MySQL/MariaDB).
    virtual bool CutsLongValuesUnlessStrict() const = 0;
    // Whether rows written to a table may be committed in batches: the engine
    // keeps the table's changes in a transaction (schema empty: the current one).
    virtual bool BatchesInTransaction(TUniConnection &connection, const QString &schema,
                                      const QString &table) const = 0;
    // Whether a failed statement spoils the open transaction, so that each
    // row needs a savepoint of its own.
    virtual bool FailedStatementSpoilsTransaction() const = 0;
    // Whether a commit whose connection broke may still have been carried out.
    virtual bool CommitMayBeLostInFlight() const = 0;
    // Whether a failed write takes its record back, so no part of it is stored.
    virtual bool FailedWriteTakesRecordBack() const = 0;
    // Whether a text column stores bytes that are not valid text as they are.
    virtual bool TextColumnTakesRawBytes() const = 0;
    // Whether the connection's SQLite handle holds the tables themselves, so a
    // stored value is read and written in place (not through a driver or a
    // virtual table).
    virtual bool ValuesInPlace() const = 0;
    // Whether the driver hands text out cut at a NUL character, so a value's
    // stored size tells a cut one from a whole one.
    virtual bool DriverCutsTextAtNul() const = 0;

    // The kind of a provider before connecting (ODBC: its back end unknown).
    static const TUniKind &Of(TProviderKind provider);
    // The kind behind an open ODBC connection, by the name its driver gives the database.
    static const TUniKind &OfOdbcDatabase(const QString &dbmsName);

private:
    QString m_name;
    TSqlDialect m_scriptDialect;
};
