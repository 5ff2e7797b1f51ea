#pragma once
// A database connection of the data-access layer: a provider name plus the
// usual settings and a name=value options map. The Qt SQL connection behind
// it is created on Connect (with a name unique to this object) and must be
// used on the thread that connected it.
#include "platform/Exceptions.h"
#include "platform/TObject.h"
#include "platform/dac/UniKind.h"
#include "platform/dac/UniSqlText.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

struct sqlite3;
struct pg_conn;
struct st_mysql;
class TUniQuery;

// Name=value options ("UseUnicode", "Direct", "FetchAll", ...). Names compare
// without regard to case; setting an empty value removes the name.
class TSpecificOptions {
public:
    QString Values(const QString &name) const;
    void SetValue(const QString &name, const QString &value);
    bool Contains(const QString &name) const;
    // The value read as a Boolean ("True"/"False", numbers); fallback when absent or unreadable.
    bool BoolValue(const QString &name, bool fallback = false) const;
    void Clear() { m_lines.clear(); }
    int Count() const { return int(m_lines.size()); }
    QStringList Names() const;
    // "name=value" lines in the order the names were first set.
    const QStringList &Lines() const { return m_lines; }
    void SetLines(const QStringList &lines) { m_lines = lines; }

private:
    qsizetype indexOf(const QString &name) const;
    QStringList m_lines;
};

// While a read is held read-only (TReadOnlyGuard): the statements that leave
// that state for a moment, bring the connection back after a failure there,
// and take the state again. PostgreSQL names a statement's calls through a
// temporary view, which a read-only transaction refuses; nothing of the
// statement runs meanwhile.
struct TReadOnlyPause {
    QStringList Leave, Recover, Resume;
};

enum class TProviderKind { Unknown, SQLite, PostgreSQL, MySQL, ODBC, SQLServer, Access, Oracle, DB2, DBF };

class TUniConnection : public TObject {
public:
    TUniConnection();
    explicit TUniConnection(const QString &providerName);
    ~TUniConnection() override;
    TUniConnection(const TUniConnection &) = delete;
    TUniConnection &operator=(const TUniConnection &) = delete;

    // "SQLite", "PostgreSQL", "MySQL", "ODBC", "SQL Server", "Access",
    // "Oracle", "DB2", "DBF" (compared without regard to case).
    QString ProviderName() const { return m_providerName; }
    void SetProviderName(const QString &name);
    TProviderKind ProviderKind() const;
    // What this kind of database answers (UniKind.h): chosen by the provider,
    // and through ODBC by the database behind the data source at connect.
    const TUniKind &Kind() const { return *m_kind; }
    // The rules every SQL text is read by (parameters, scripts, the grid's
    // select): through ODBC those of the database behind the data source
    // (PostgreSQL, MySQL/MariaDB, SQLite), when known.
    TSqlDialect ScriptDialect() const { return Kind().ScriptDialect(); }

    QString Server() const { return m_server; }
    void SetServer(const QString &server) { m_server = server; }
    int Port() const { return m_port; }
    void SetPort(int port) { m_port = port; }
    QString Username() const { return m_username; }
    void SetUsername(const QString &username) { m_username = username; }
    QString Password() const { return m_password; }
    void SetPassword(const QString &password) { m_password = password; }
    QString Database() const { return m_database; }
    void SetDatabase(const QString &database) { m_database = database; }
    bool LoginPrompt() const { return m_loginPrompt; }
    void SetLoginPrompt(bool prompt) { m_loginPrompt = prompt; }
    TSpecificOptions &SpecificOptions() { return m_options; }
    const TSpecificOptions &SpecificOptions() const { return m_options; }

    // Opens the connection; raises EDatabaseError with the driver's message
    // (or naming the missing Qt driver) on failure. Does nothing when open.
    void Connect();
    void Disconnect();
    void Open() { Connect(); }
    void Close() { Disconnect(); }
    bool Connected() const;
    void SetConnected(bool connected) { connected ? Connect() : Disconnect(); }

    // Server product version text ("16.2", "10.11.6-MariaDB", "3.40.1", ...).
    QString ServerVersion();
    QString ClientVersion() const;

    void StartTransaction();
    void Commit();
    void Rollback();
    // Whether this program's StartTransaction opened a transaction not yet
    // ended; one a statement began (BEGIN) is the engine's to tell.
    bool OwnTransactionOpen() const { return m_inTransaction; }
    // Whether the engine holds a transaction open on this connection, also
    // one that a statement began (BEGIN, autocommit off): the kind's answer;
    // false when not connected.
    bool EngineInTransaction();
    // Savepoints inside a transaction (SAVEPOINT / ROLLBACK TO / RELEASE).
    void Savepoint(const QString &name);
    void RollbackToSavepoint(const QString &name);
    void ReleaseSavepoint(const QString &name);

    // Runs one statement without parameters; returns the rows affected (-1 unknown).
    int ExecSQL(const QString &sql);

    // The open Qt connection (raises when not connected).
    QSqlDatabase SqlDatabase() const;
    QString ConnectionName() const { return m_connectionName; }
    // The sqlite3 handle of an SQLite or DBF connection, else nullptr.
    sqlite3 *SqliteHandle() const;
    // The ODBC connection handle (HDBC) of an ODBC-based connection, else nullptr.
    void *OdbcHandle() const;
    // The libpq connection of an open PostgreSQL connection, else nullptr.
    pg_conn *PostgresHandle() const;
    // The client library's handle of an open MySQL connection, else nullptr.
    st_mysql *MysqlHandle() const;

    // Providers whose engine lives elsewhere (DBF) register a hook that runs
    // right after the in-memory SQLite connection of that provider opened.
    using TOpenHook = std::function<void(TUniConnection &)>;
    static void RegisterOpenHook(const QString &providerName, TOpenHook hook);
    // ...and a hook that sees every statement before the driver does: it
    // returns true when it ran the statement itself (DBF: CREATE TABLE writes
    // a file) and raises for statements its engine refuses.
    using TStatementHook = std::function<bool(TUniConnection &, const QString &sql)>;
    static void RegisterStatementHook(const QString &providerName, TStatementHook hook);
    // Runs the provider's statement hook; false when there is none or it left the statement to the driver.
    bool RunStatementHook(const QString &sql);
    // ...and one that adds its engine's own reason to a failure's message
    // (DBF: the file behind "no such table: x" that the engine refused, and why).
    using TFailureHook = std::function<QString(const TUniConnection &, const QString &message)>;
    static void RegisterFailureHook(const QString &providerName, TFailureHook hook);
    QString ExplainFailure(const QString &message) const;

    // The Qt driver a provider needs ("QSQLITE", "QPSQL", ...).
    static QString QtDriverName(TProviderKind kind);
    static TProviderKind ProviderKindOf(const QString &providerName);
    // The ODBC (or DB2 CLI) connection text that Connect uses for the providers
    // that take one (for tests and messages).
    QString OdbcConnectionString() const;

    // Queries on this connection register themselves, so disconnecting
    // releases their statements and destroying the connection detaches them.
    void attachQuery(TUniQuery *query);
    void detachQuery(TUniQuery *query);
    // Before a statement runs: PostgreSQL and MySQL stream forward-only
    // results (PostgreSQL drops their unread rows, MySQL refuses the next
    // statement), so such results of the other queries are read into memory first.
    void keepPendingResults(const TUniQuery *except = nullptr);
    void SetReadOnlyPause(TReadOnlyPause pause) { m_readOnlyPause = std::move(pause); }
    const TReadOnlyPause &ReadOnlyPause() const { return m_readOnlyPause; }

private:
    void openSqlite(QSqlDatabase &db, bool inMemory);
    [[noreturn]] void fail(QSqlDatabase &db, const QString &message);
    QString m_providerName;
    // Read on every statement and row: worked out once from the name.
    TProviderKind m_providerKind = TProviderKind::Unknown;
    QString m_server;
    int m_port = 0;
    QString m_username;
    QString m_password;
    QString m_database;
    bool m_loginPrompt = false;
    TSpecificOptions m_options;
    QString m_connectionName;
    bool m_connected = false;
    bool m_inTransaction = false;
    const TUniKind *m_kind = &TUniKind::Of(TProviderKind::Unknown);
    QList<TUniQuery *> m_queries;
    TReadOnlyPause m_readOnlyPause;
};
