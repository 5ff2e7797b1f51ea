#include "platform/dac/UniKind.h"

#include "platform/Exceptions.h"
#include "platform/dac/UniConnection.h"
#include "platform/dac/UniQuery.h"

#include <QFileInfo>

#include <libpq-fe.h>
#include <mysql.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

namespace {

QString FirstValue(TUniConnection &connection, const QString &sql)
{
    TUniQuery query(&connection);
    query.SetSQL(sql);
    query.Open();
    return query.Eof() ? QString() : query.Fields()[0].AsString().trimmed();
}

void BeginQueryOnly(TReadOnlySteps &steps)
{
    const QString previous = steps.Value(QStringLiteral("PRAGMA query_only"));
    steps.Run(QStringLiteral("PRAGMA query_only = 1"),
              QStringLiteral("PRAGMA query_only = ") + (previous.isEmpty() ? QStringLiteral("0") : previous));
}

void BeginMysqlReadOnly(bool inTransaction, TReadOnlySteps &steps)
{
    // START TRANSACTION would commit the open transaction.
    if (inTransaction)
        steps.RefuseOpenTransaction();
    QString previous;
    try {
        previous = steps.Value(QStringLiteral("SELECT @@session.tx_read_only"));
    } catch (const Exception &) { // MySQL 8 knows the variable by its new name only
        previous = steps.Value(QStringLiteral("SELECT @@session.transaction_read_only"));
    }
    // The session too: a statement that commits implicitly (DDL in a
    // procedure) would leave the read-only transaction behind.
    steps.Run(QStringLiteral("SET SESSION TRANSACTION READ ONLY"),
              previous == u"1" ? QString() : QStringLiteral("SET SESSION TRANSACTION READ WRITE"));
    steps.Run(QStringLiteral("START TRANSACTION READ ONLY"), QStringLiteral("ROLLBACK"));
}

// The server takes no protocol message over 1 GiB; a larger one ends the session.
TValueLimit PostgresMessageLimit()
{
    return {0x3FFFFFFE /* MaxAllocSize - 1 */,
            QStringLiteral("PostgreSQL takes at most %1 bytes (1 GiB) in one statement")};
}

// A statement past the server's packet limit ends the connection.
TValueLimit MysqlPacketLimit(TUniConnection &connection)
{
    TValueLimit limit;
    bool known = false;
    const qint64 bytes = FirstValue(connection, QStringLiteral("select @@max_allowed_packet")).toLongLong(&known);
    if (known)
        limit.Bytes = bytes;
    limit.Text = QStringLiteral("the server's max_allowed_packet is %1 bytes");
    return limit;
}

// A table whose engine keeps no transaction (MyISAM) takes each row at once.
bool MysqlTableTransactional(TUniConnection &connection, const QString &schema, const QString &table)
{
    TUniQuery q(&connection);
    q.SetSQL(QStringLiteral("select e.transactions from information_schema.tables t join information_schema.engines e "
                            "on e.engine = t.engine where t.table_schema = coalesce(nullif(:s, ''), database()) "
                            "and t.table_name = :t"));
    q.ParamByName(QStringLiteral("s")).SetAsString(schema);
    q.ParamByName(QStringLiteral("t")).SetAsString(table);
    q.Open();
    // A view or an engine not listed: batches as for any table.
    return q.Eof() || q.Fields()[0].AsString().compare(QStringLiteral("NO"), Qt::CaseInsensitive) != 0;
}

const QStringList kSqliteCompanions = {QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")};

bool SqliteInTransaction(TUniConnection &connection)
{
    sqlite3 *db = connection.SqliteHandle();
    return db && sqlite3_get_autocommit(db) == 0;
}

void BeginSqliteReadOnly(TReadOnlySteps &steps)
{
    // Past the DBF statement hook: its tables are SQLite's virtual tables.
    steps.OnSqliteHandle();
    BeginQueryOnly(steps);
}

class TSqliteKind : public TUniKind {
public:
    TSqliteKind() : TUniKind(QStringLiteral("SQLite"), TSqlDialect::SQLite) {}
    bool InTransaction(TUniConnection &connection) const override { return SqliteInTransaction(connection); }
    void BeginReadOnly(TUniConnection &, TReadOnlySteps &steps) const override { BeginSqliteReadOnly(steps); }
    TDatabaseLocation Files(TUniConnection &connection) const override
    {
        TDatabaseLocation files;
        const char *file = connection.SqliteHandle() ? sqlite3_db_filename(connection.SqliteHandle(), "main") : nullptr;
        if (file && *file)
            files.File = QFileInfo(QString::fromUtf8(file)).canonicalFilePath();
        files.FileSuffixes = kSqliteCompanions;
        return files;
    }
    TNameCase NameCase() const override { return TNameCase::Ignored; }
    // Qt's driver binds text as UTF-16 and bytes as they are; SQLite's own
    // limit refuses a larger value with a message of its own.
    TValueLimit ValueLimit(TUniConnection &) const override { return {}; }
    bool CutsLongValuesUnlessStrict() const override { return false; }
    bool BatchesInTransaction(TUniConnection &, const QString &, const QString &) const override { return true; }
    bool FailedStatementSpoilsTransaction() const override { return false; }
    bool CommitMayBeLostInFlight() const override { return false; } // a file, not a connection
    bool FailedWriteTakesRecordBack() const override { return false; }
    bool TextColumnTakesRawBytes() const override { return true; } // a value keeps its bytes whatever its type
    bool ValuesInPlace() const override { return true; }
    bool DriverCutsTextAtNul() const override { return false; }
};

class TDbfKind : public TUniKind {
public:
    TDbfKind() : TUniKind(QStringLiteral("DBF"), TSqlDialect::SQLite) {}
    bool InTransaction(TUniConnection &connection) const override { return SqliteInTransaction(connection); }
    void BeginReadOnly(TUniConnection &, TReadOnlySteps &steps) const override { BeginSqliteReadOnly(steps); }
    TDatabaseLocation Files(TUniConnection &connection) const override
    {
        TDatabaseLocation files;
        files.Folder = QFileInfo(connection.Database()).canonicalFilePath();
        files.FolderSuffixes = {QStringLiteral("dbf"), QStringLiteral("dbt"), QStringLiteral("fpt")};
        return files;
    }
    TNameCase NameCase() const override { return TNameCase::Ignored; }
    TValueLimit ValueLimit(TUniConnection &connection) const override
    {
        // Values reach the DBF engine through SQLite, which takes none over
        // its length limit; the driver hands text on as UTF-16.
        TValueLimit limit;
        if (sqlite3 *db = connection.SqliteHandle())
            limit.Bytes = sqlite3_limit(db, SQLITE_LIMIT_LENGTH, -1);
        limit.Text = QStringLiteral("SQLite takes values of at most %1 bytes, and text goes to it as UTF-16 "
                                    "(2 bytes a character)");
        limit.PerValue = true;
        return limit;
    }
    bool CutsLongValuesUnlessStrict() const override { return false; }
    // Each row commits on its own: the tables' engine keeps no transaction.
    bool BatchesInTransaction(TUniConnection &, const QString &, const QString &) const override { return false; }
    bool FailedStatementSpoilsTransaction() const override { return false; }
    bool CommitMayBeLostInFlight() const override { return false; } // a file, not a connection
    bool FailedWriteTakesRecordBack() const override { return true; }
    bool TextColumnTakesRawBytes() const override { return false; }
    bool ValuesInPlace() const override { return false; } // its tables are the DBF engine's virtual tables
    bool DriverCutsTextAtNul() const override { return false; }
};

class TPostgresKind : public TUniKind {
public:
    TPostgresKind() : TUniKind(QStringLiteral("PostgreSQL"), TSqlDialect::PostgreSQL) {}
    bool InTransaction(TUniConnection &connection) const override
    {
        pg_conn *pg = connection.PostgresHandle();
        if (!pg)
            return false;
        // ACTIVE is a command still sending rows, not an open transaction.
        const PGTransactionStatusType status = PQtransactionStatus(pg);
        return status == PQTRANS_INTRANS || status == PQTRANS_INERROR;
    }
    void BeginReadOnly(TUniConnection &connection, TReadOnlySteps &steps) const override
    {
        // A result still being read keeps the connection busy: read it first.
        connection.keepPendingResults();
        if (PQtransactionStatus(connection.PostgresHandle()) == PQTRANS_IDLE)
            steps.Run(QStringLiteral("BEGIN"), QStringLiteral("ROLLBACK"));
        // Read-only inside a savepoint, which gives the transaction back as it
        // was, and which the check of a statement's calls leaves for a moment.
        steps.Run(QStringLiteral("SAVEPOINT qv_export_read_only"),
                  QStringLiteral("RELEASE SAVEPOINT qv_export_read_only"));
        const QString readOnly = QStringLiteral("SET LOCAL transaction_read_only = on");
        const QString back = QStringLiteral("ROLLBACK TO SAVEPOINT qv_export_read_only");
        steps.Run(readOnly, back);
        connection.SetReadOnlyPause({{back}, {back}, {readOnly}});
        steps.AtEnd([&connection] { connection.SetReadOnlyPause({}); });
    }
    TDatabaseLocation Files(TUniConnection &) const override { return {}; } // the server's, not ours
    TNameCase NameCase() const override { return TNameCase::QuotedKept; }
    TValueLimit ValueLimit(TUniConnection &) const override { return PostgresMessageLimit(); }
    bool CutsLongValuesUnlessStrict() const override { return false; }
    bool BatchesInTransaction(TUniConnection &, const QString &, const QString &) const override { return true; }
    bool FailedStatementSpoilsTransaction() const override { return true; }
    bool CommitMayBeLostInFlight() const override { return true; }
    bool FailedWriteTakesRecordBack() const override { return false; }
    bool TextColumnTakesRawBytes() const override { return false; }
    bool ValuesInPlace() const override { return false; }
    bool DriverCutsTextAtNul() const override { return false; }
};

class TMysqlKind : public TUniKind {
public:
    TMysqlKind() : TUniKind(QStringLiteral("MySQL"), TSqlDialect::MySQL) {}
    bool InTransaction(TUniConnection &connection) const override
    {
        st_mysql *my = connection.MysqlHandle();
        return my && (my->server_status & SERVER_STATUS_IN_TRANS) != 0;
    }
    void BeginReadOnly(TUniConnection &connection, TReadOnlySteps &steps) const override
    {
        connection.keepPendingResults();
        BeginMysqlReadOnly(InTransaction(connection), steps);
    }
    TDatabaseLocation Files(TUniConnection &) const override { return {}; } // the server's, not ours
    // Table names may follow the file system's case (lower_case_table_names);
    // column names never keep it.
    TNameCase NameCase() const override { return TNameCase::Ignored; }
    TValueLimit ValueLimit(TUniConnection &connection) const override { return MysqlPacketLimit(connection); }
    bool CutsLongValuesUnlessStrict() const override { return true; }
    bool BatchesInTransaction(TUniConnection &connection, const QString &schema, const QString &table) const override
    {
        return MysqlTableTransactional(connection, schema, table);
    }
    bool FailedStatementSpoilsTransaction() const override { return false; }
    bool CommitMayBeLostInFlight() const override { return true; }
    bool FailedWriteTakesRecordBack() const override { return false; }
    bool TextColumnTakesRawBytes() const override { return false; }
    bool ValuesInPlace() const override { return false; }
    bool DriverCutsTextAtNul() const override { return false; }
};

// Oracle and DB2 through their own clients: no transaction state is read,
// and no read-only read is known, so an export or merge reads nothing.
class TServerKind : public TUniKind {
public:
    using TUniKind::TUniKind;
    bool InTransaction(TUniConnection &) const override { return false; } // cannot tell
    void BeginReadOnly(TUniConnection &connection, TReadOnlySteps &) const override
    {
        throw EDatabaseError(QStringLiteral("A %1 connection can not be made read-only, so nothing is read on it")
                                 .arg(connection.ProviderName()));
    }
    TDatabaseLocation Files(TUniConnection &) const override { return {}; } // the server's, not ours
    TNameCase NameCase() const override { return TNameCase::QuotedKept; }
    TValueLimit ValueLimit(TUniConnection &) const override { return {}; } // not asked of these clients
    bool CutsLongValuesUnlessStrict() const override { return false; }
    bool BatchesInTransaction(TUniConnection &, const QString &, const QString &) const override { return false; }
    bool FailedStatementSpoilsTransaction() const override { return false; }
    bool CommitMayBeLostInFlight() const override { return true; }
    bool FailedWriteTakesRecordBack() const override { return false; }
    bool TextColumnTakesRawBytes() const override { return false; }
    bool ValuesInPlace() const override { return false; }
    bool DriverCutsTextAtNul() const override { return false; }
};

// The connection's access mode, which most ODBC drivers take as a hint only;
// the back ends known here are also told in their own words (then).
void BeginOdbcReadOnly(TUniConnection &connection, TReadOnlySteps &steps, const std::function<void()> &then = nullptr)
{
    const auto h = static_cast<SQLHDBC>(connection.OdbcHandle());
    if (!h)
        return;
    SQLULEN mode = SQL_MODE_READ_WRITE;
    if (SQL_SUCCEEDED(SQLGetConnectAttr(h, SQL_ATTR_ACCESS_MODE, &mode, 0, nullptr))
        && SQL_SUCCEEDED(
            SQLSetConnectAttr(h, SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0)))
        steps.AtEnd([h, mode] {
            if (!SQL_SUCCEEDED(SQLSetConnectAttr(h, SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(mode), 0)))
                throw EDatabaseError(QStringLiteral("the ODBC access mode could not be set back to read-write"));
        });
    if (then)
        then();
}

// An ODBC data source (also SQL Server and Access through their drivers)
// whose database is none of those known here.
class TOdbcKind : public TUniKind {
public:
    using TUniKind::TUniKind;
    bool InTransaction(TUniConnection &) const override { return false; } // cannot tell
    void BeginReadOnly(TUniConnection &connection, TReadOnlySteps &steps) const override
    {
        BeginOdbcReadOnly(connection, steps);
    }
    TDatabaseLocation Files(TUniConnection &) const override { return {}; } // not known
    TNameCase NameCase() const override { return TNameCase::Ignored; }
    TValueLimit ValueLimit(TUniConnection &) const override { return {}; } // not known
    bool CutsLongValuesUnlessStrict() const override { return false; }
    // Not known behind ODBC (some drivers keep their own savepoints, some
    // servers drop the whole transaction on an error): each row commits alone.
    bool BatchesInTransaction(TUniConnection &, const QString &, const QString &) const override { return false; }
    bool FailedStatementSpoilsTransaction() const override { return false; }
    bool CommitMayBeLostInFlight() const override { return true; }
    bool FailedWriteTakesRecordBack() const override { return false; }
    bool TextColumnTakesRawBytes() const override { return false; }
    bool ValuesInPlace() const override { return false; }
    bool DriverCutsTextAtNul() const override { return false; }
};

class TOdbcPostgresKind : public TUniKind {
public:
    TOdbcPostgresKind() : TUniKind(QStringLiteral("ODBC (PostgreSQL)"), TSqlDialect::PostgreSQL) {}
    bool InTransaction(TUniConnection &connection) const override
    {
        try {
            // Only a transaction that changed something has an id; the
            // question's own transaction has none.
            return !FirstValue(connection, QStringLiteral("select txid_current_if_assigned()")).isEmpty();
        } catch (const Exception &) { // older servers lack it
            return false;
        }
    }
    void BeginReadOnly(TUniConnection &connection, TReadOnlySteps &steps) const override
    {
        BeginOdbcReadOnly(connection, steps, [&] {
            const QString previous = steps.Value(QStringLiteral("SHOW default_transaction_read_only"));
            steps.Run(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"),
                      QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ")
                          + (previous == u"on" ? QStringLiteral("ONLY") : QStringLiteral("WRITE")));
            // Off here means a transaction of the user's is open, and it writes.
            if (steps.Value(QStringLiteral("SHOW transaction_read_only")) != u"on")
                steps.RefuseOpenTransaction();
            // Each statement is a transaction of its own here.
            connection.SetReadOnlyPause({{QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ WRITE")},
                                         {},
                                         {QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY")}});
            steps.AtEnd([&connection] { connection.SetReadOnlyPause({}); });
        });
    }
    TDatabaseLocation Files(TUniConnection &) const override { return {}; } // the server's, not ours
    TNameCase NameCase() const override { return TNameCase::QuotedKept; }
    // psqlODBC sends a statement's values in one message, as libpq does.
    TValueLimit ValueLimit(TUniConnection &) const override { return PostgresMessageLimit(); }
    bool CutsLongValuesUnlessStrict() const override { return false; }
    bool BatchesInTransaction(TUniConnection &, const QString &, const QString &) const override { return false; }
    // psqlODBC rolls a failed statement back by itself (its default rollback level).
    bool FailedStatementSpoilsTransaction() const override { return false; }
    bool CommitMayBeLostInFlight() const override { return true; }
    bool FailedWriteTakesRecordBack() const override { return false; }
    bool TextColumnTakesRawBytes() const override { return false; }
    bool ValuesInPlace() const override { return false; }
    bool DriverCutsTextAtNul() const override { return false; }
};

class TOdbcMysqlKind : public TUniKind {
public:
    TOdbcMysqlKind() : TUniKind(QStringLiteral("ODBC (MySQL/MariaDB)"), TSqlDialect::MySQL) {}
    bool InTransaction(TUniConnection &connection) const override
    {
        try {
            return FirstValue(connection, QStringLiteral("SELECT @@in_transaction")) == u"1";
        } catch (const Exception &) { // MariaDB has it; MySQL does not
            return false;
        }
    }
    void BeginReadOnly(TUniConnection &connection, TReadOnlySteps &steps) const override
    {
        BeginOdbcReadOnly(connection, steps, [&] { BeginMysqlReadOnly(InTransaction(connection), steps); });
    }
    TDatabaseLocation Files(TUniConnection &) const override { return {}; } // the server's, not ours
    TNameCase NameCase() const override { return TNameCase::Ignored; }
    // The connector sends a statement's values in one packet, as the client library does.
    TValueLimit ValueLimit(TUniConnection &connection) const override { return MysqlPacketLimit(connection); }
    bool CutsLongValuesUnlessStrict() const override { return true; }
    bool BatchesInTransaction(TUniConnection &, const QString &, const QString &) const override { return false; }
    bool FailedStatementSpoilsTransaction() const override { return false; }
    bool CommitMayBeLostInFlight() const override { return true; }
    bool FailedWriteTakesRecordBack() const override { return false; }
    bool TextColumnTakesRawBytes() const override { return false; }
    bool ValuesInPlace() const override { return false; }
    bool DriverCutsTextAtNul() const override { return false; }
};

class TOdbcSqliteKind : public TUniKind {
public:
    TOdbcSqliteKind() : TUniKind(QStringLiteral("ODBC (SQLite)"), TSqlDialect::SQLite) {}
    bool InTransaction(TUniConnection &connection) const override
    {
        // The driver has no question for it: a second BEGIN tells.
        try {
            connection.ExecSQL(QStringLiteral("begin"));
        } catch (const Exception &e) {
            return e.message().contains(QStringLiteral("within a transaction"));
        }
        try {
            connection.ExecSQL(QStringLiteral("commit"));
        } catch (const Exception &) {
        }
        return false;
    }
    void BeginReadOnly(TUniConnection &connection, TReadOnlySteps &steps) const override
    {
        BeginOdbcReadOnly(connection, steps, [&] { BeginQueryOnly(steps); });
    }
    TDatabaseLocation Files(TUniConnection &connection) const override
    {
        TDatabaseLocation files;
        files.FileSuffixes = kSqliteCompanions;
        // A SQLite data source names its file only when asked.
        try {
            const QString file = FirstValue(connection,
                                            QStringLiteral("select file from pragma_database_list where "
                                                           "name = 'main'"));
            if (!file.isEmpty())
                files.File = QFileInfo(file).canonicalFilePath();
        } catch (const Exception &) {
            // An older driver that cannot tell: nothing is known to guard.
        }
        return files;
    }
    TNameCase NameCase() const override { return TNameCase::Ignored; }
    TValueLimit ValueLimit(TUniConnection &) const override { return {}; } // the driver binds as SQLite's does
    bool CutsLongValuesUnlessStrict() const override { return false; }
    bool BatchesInTransaction(TUniConnection &, const QString &, const QString &) const override { return false; }
    bool FailedStatementSpoilsTransaction() const override { return false; }
    // The file is the database; the driver binds text as characters.
    bool CommitMayBeLostInFlight() const override { return false; }
    bool FailedWriteTakesRecordBack() const override { return false; }
    bool TextColumnTakesRawBytes() const override { return false; }
    bool ValuesInPlace() const override { return false; }
    // SQLite's ODBC driver hands text out as C strings.
    bool DriverCutsTextAtNul() const override { return true; }
};

// A provider this program does not know: every question raises, naming it.
class TUnknownKind : public TUniKind {
public:
    TUnknownKind() : TUniKind(QStringLiteral("unknown"), TSqlDialect::Generic) {}
    bool InTransaction(TUniConnection &) const override { Unanswered("whether a transaction is open"); }
    void BeginReadOnly(TUniConnection &, TReadOnlySteps &) const override { Unanswered("how to read without writing"); }
    TDatabaseLocation Files(TUniConnection &) const override { Unanswered("which files hold the database"); }
    TNameCase NameCase() const override { Unanswered("how names compare"); }
    TValueLimit ValueLimit(TUniConnection &) const override { Unanswered("how large a value can be"); }
    bool CutsLongValuesUnlessStrict() const override { Unanswered("whether a value too long for its column is cut"); }
    bool BatchesInTransaction(TUniConnection &, const QString &, const QString &) const override
    {
        Unanswered("whether rows can be committed in batches");
    }
    bool FailedStatementSpoilsTransaction() const override
    {
        Unanswered("whether a failed statement spoils the transaction");
    }
    bool CommitMayBeLostInFlight() const override { Unanswered("whether a broken commit may still be carried out"); }
    bool FailedWriteTakesRecordBack() const override { Unanswered("whether a failed write takes its record back"); }
    bool TextColumnTakesRawBytes() const override { Unanswered("whether a text column takes raw bytes"); }
    bool ValuesInPlace() const override { Unanswered("whether stored values are read in place"); }
    bool DriverCutsTextAtNul() const override { Unanswered("whether text is cut at a NUL character"); }

private:
    [[noreturn]] void Unanswered(const char *question) const
    {
        throw EDatabaseError(
            QStringLiteral("The database kind \"%1\" does not tell %2.").arg(Name(), QLatin1String(question)));
    }
};

}

const TUniKind &TUniKind::Of(TProviderKind provider)
{
    static const TSqliteKind sqlite;
    static const TDbfKind dbf;
    static const TPostgresKind postgres;
    static const TMysqlKind mysql;
    static const TOdbcKind odbc(QStringLiteral("ODBC"), TSqlDialect::Generic);
    static const TOdbcKind sqlServer(QStringLiteral("SQL Server"), TSqlDialect::SQLServer);
    static const TOdbcKind access(QStringLiteral("Access"), TSqlDialect::Access);
    static const TServerKind oracle(QStringLiteral("Oracle"), TSqlDialect::Oracle);
    static const TServerKind db2(QStringLiteral("DB2"), TSqlDialect::DB2);
    static const TUnknownKind unknown;
    switch (provider) {
    case TProviderKind::SQLite: return sqlite;
    case TProviderKind::DBF: return dbf;
    case TProviderKind::PostgreSQL: return postgres;
    case TProviderKind::MySQL: return mysql;
    case TProviderKind::ODBC: return odbc;
    case TProviderKind::SQLServer: return sqlServer;
    case TProviderKind::Access: return access;
    case TProviderKind::Oracle: return oracle;
    case TProviderKind::DB2: return db2;
    case TProviderKind::Unknown: break;
    }
    return unknown;
}

const TUniKind &TUniKind::OfOdbcDatabase(const QString &dbmsName)
{
    static const TOdbcPostgresKind postgres;
    static const TOdbcMysqlKind mysql;
    static const TOdbcSqliteKind sqlite;
    if (dbmsName.contains(QLatin1String("PostgreSQL"), Qt::CaseInsensitive))
        return postgres;
    if (dbmsName.contains(QLatin1String("MySQL"), Qt::CaseInsensitive)
        || dbmsName.contains(QLatin1String("MariaDB"), Qt::CaseInsensitive))
        return mysql;
    if (dbmsName.contains(QLatin1String("SQLite"), Qt::CaseInsensitive))
        return sqlite;
    return Of(TProviderKind::ODBC);
}
