// A query's text run as exactly one statement that only reads
// (TUniQueryOptions::OneReadingStatement): the database parses and checks
// it, never a reading of the text here.
#include "platform/dac/DacFailure.h"
#include "platform/dac/DacInternal.h"
#include "platform/dac/DacOdbcStatement.h"
#include "platform/dac/UniQuery.h"
#include "platform/dac/UniSqlText.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlResult>

#include <libpq-fe.h>
#include <mysql.h>
#include <sqlite3.h>

namespace {

bool IsNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// The check of a statement's calls through libpq.
class TLibpqSession : public dac::TPgSession {
public:
    TLibpqSession(pg_conn *pg, const TUniConnection *connection) : m_pg(pg), m_connection(connection) {}
    void Exec(const QString &sql) override { PQclear(run(sql.toUtf8(), {})); }
    void Set(const QString &name, const QString &value) override
    {
        PQclear(run("select set_config($1, $2, false)", {name.toUtf8(), value.toUtf8()}));
    }
    QString Get(const QString &name) override
    {
        PGresult *res = run("select current_setting($1)", {name.toUtf8()});
        const QString value = PQntuples(res) == 1 ? QString::fromUtf8(PQgetvalue(res, 0, 0)) : QString();
        PQclear(res);
        return value;
    }

private:
    PGresult *run(const QByteArray &sql, const QList<QByteArray> &params)
    {
        QList<const char *> values;
        for (const QByteArray &p : params)
            values << p.constData();
        PGresult *res =
            PQexecParams(m_pg, sql.constData(), int(values.size()), nullptr, values.constData(), nullptr, nullptr, 0);
        const ExecStatusType status = PQresultStatus(res);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            const QString error = QString::fromUtf8(PQresultErrorMessage(res)).trimmed();
            const QString state = QString::fromLatin1(PQresultErrorField(res, PG_DIAG_SQLSTATE));
            PQclear(res);
            // A lost link ends the run, not only this check.
            dac::RaiseDatabaseError(error.isEmpty() ? QString::fromUtf8(PQerrorMessage(m_pg)).trimmed() : error, state,
                                    m_connection);
        }
        return res;
    }
    pg_conn *m_pg;
    const TUniConnection *m_connection;
};

// ...and through psqlODBC.
class TOdbcPgSession : public dac::TPgSession {
public:
    explicit TOdbcPgSession(void *hdbc) : m_hdbc(hdbc) {}
    void Exec(const QString &sql) override { dac::TOdbcStatement(m_hdbc, sql, false).Execute({}); }
    void Set(const QString &name, const QString &value) override
    {
        dac::TOdbcStatement(m_hdbc, QStringLiteral("select set_config(?, ?, false)")).Execute({name, value});
    }
    QString Get(const QString &name) override
    {
        dac::TOdbcStatement get(m_hdbc, QStringLiteral("select current_setting(?)"));
        get.Execute({name});
        const QList<QVariantList> rows = get.TakeRows();
        return rows.size() == 1 ? rows.first().value(0).toString() : QString();
    }

private:
    void *m_hdbc;
};

// How the check leaves the read-only state: a read-only guard says; inside a
// transaction of the user's, a savepoint of its own gives it back as it was.
TReadOnlyPause CallsCheckPause(const TUniConnection &connection, bool inTransaction)
{
    if (!connection.ReadOnlyPause().Leave.isEmpty() || !inTransaction)
        return connection.ReadOnlyPause();
    return {{QStringLiteral("SAVEPOINT qv_export_calls")},
            {QStringLiteral("ROLLBACK TO SAVEPOINT qv_export_calls")},
            {QStringLiteral("RELEASE SAVEPOINT qv_export_calls")}};
}

// Whether the text's first word is one of these: nothing may stand before
// it, not even a comment, so the database reads it as the first word too.
bool StartsWithWord(const QString &sql, std::initializer_list<QLatin1StringView> words)
{
    qsizetype i = 0;
    while (i < sql.size() && sql.at(i).unicode() < 128 && sql.at(i).isSpace())
        ++i;
    qsizetype end = i;
    while (end < sql.size() && sql.at(end).unicode() < 128 && IsNameChar(sql.at(end)))
        ++end;
    // The word must end in plain ASCII: a letter beyond it would make it another word.
    if (end >= sql.size() || sql.at(end).unicode() >= 128)
        return false;
    const QStringView word = QStringView(sql).mid(i, end - i);
    for (const QLatin1StringView w : words)
        if (word.compare(w, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// A CALL's result sets are known only once the procedure runs. MySQL's
// comments may stand before it, read as the server reads them; an executable
// one ("/*!") may hold anything, so after it the text is no CALL here.
bool StartsWithCall(const QString &sql, TSqlDialect dialect)
{
    if (dialect != TSqlDialect::MySQL)
        return StartsWithWord(sql, {QLatin1StringView("call")});
    const TSqlRules rules = TSqlRules::Of(dialect);
    qsizetype i = 0;
    const auto blank = [&](qsizetype at) { return sql.at(at).unicode() < 128 && sql.at(at).isSpace(); };
    while (i < sql.size() && (blank(i) || SqlCommentAt(sql, i, rules)))
        i = blank(i) ? i + 1 : SqlSkipNonCode(sql, i, rules);
    return StartsWithWord(sql.mid(i), {QLatin1StringView("call")});
}

// SQLite: what the statement may do while it is prepared.
thread_local QString t_refusedAction;

int ReadOnlyAuthorizer(void *, int action, const char *first, const char *second, const char *, const char *)
{
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_RECURSIVE: return SQLITE_OK;
    case SQLITE_FUNCTION: {
        // Functions of extensions and the shell that write files or load code.
        static const QStringList writing = {QStringLiteral("load_extension"), QStringLiteral("writefile"),
                                            QStringLiteral("readfile"),       QStringLiteral("edit"),
                                            QStringLiteral("fts3_tokenizer"), QStringLiteral("sqlite_dbpage")};
        const QString name = QString::fromUtf8(second).toLower();
        if (!writing.contains(name))
            return SQLITE_OK;
        t_refusedAction = QStringLiteral("it calls %1()").arg(name);
        return SQLITE_DENY;
    }
    case SQLITE_PRAGMA: {
        // A pragma with a value sets it; these few act without one.
        static const QStringList acting = {QStringLiteral("wal_checkpoint"), QStringLiteral("optimize"),
                                           QStringLiteral("incremental_vacuum"), QStringLiteral("shrink_memory")};
        const QString name = QString::fromUtf8(first).toLower();
        if (!second && !acting.contains(name))
            return SQLITE_OK;
        t_refusedAction = QStringLiteral("it sets PRAGMA %1").arg(name);
        return SQLITE_DENY;
    }
    case SQLITE_ATTACH:
    case SQLITE_DETACH: t_refusedAction = QStringLiteral("it attaches or detaches a database"); return SQLITE_DENY;
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT: t_refusedAction = QStringLiteral("it ends or begins a transaction"); return SQLITE_DENY;
    default: t_refusedAction = QStringLiteral("it writes"); return SQLITE_DENY;
    }
}

QString SqliteRefusal(const QString &why)
{
    return QStringLiteral("SQLite refused the statement on the read-only connection of the export (%1), and it "
                          "was not run: an export runs one read-only statement.")
        .arg(why);
}

const QString OneReadingStatementRule =
    QStringLiteral("an export runs one read-only statement that returns rows (a COPY or INTO OUTFILE writes a file "
                   "on the database server; other such statements change the server).");

QString NotExplainable(const QString &database)
{
    return QStringLiteral("%1 can not explain the statement, so it is no select (ANALYZE TABLE, CHECK TABLE, SHOW "
                          "and the like), and it was not run: ")
               .arg(database)
        + OneReadingStatementRule;
}

} // namespace

QString dac::NoRowsRefusal(const QString &database)
{
    return QStringLiteral("%1 prepared the statement as one that returns no rows, and it was not run: ").arg(database)
        + OneReadingStatementRule;
}

void TUniQuery::executeOneStatement()
{
    m_countKnown = false;
    m_countError.clear();
    const bool callsChecked = std::exchange(m_callsChecked, false);
    if (m_connection->ProviderKind() == TProviderKind::PostgreSQL && !callsChecked)
        checkPgCalls();
    if (m_options.QueryRecCount)
        countOneStatement();
    switch (m_connection->ProviderKind()) {
    case TProviderKind::PostgreSQL: startPgStream(true); break;
    case TProviderKind::MySQL: executeOneMysql(); break;
    case TProviderKind::SQLite:
    case TProviderKind::DBF: executeOneSqlite(); return;
    case TProviderKind::ODBC:
    case TProviderKind::SQLServer:
    case TProviderKind::Access: executeOneOdbc(); return;
    default:
        raise(QStringLiteral("A statement can not be run as one checked statement that only reads on %1")
                  .arg(m_connection->ProviderName()));
    }
    if (m_isQuery)
        openRows();
}

void TUniQuery::countOneStatement()
{
    QString inner = m_sql.trimmed();
    while (inner.endsWith(u';'))
        inner.chop(1);
    // The count is a statement of its own, held to the same rules: it may
    // fail (a comment swallowing its bracket), which leaves the count unknown.
    // Inside a PostgreSQL transaction that failure gets a savepoint.
    pg_conn *pg = m_connection->PostgresHandle();
    const bool savepoint = pg && PQtransactionStatus(pg) == PQTRANS_INTRANS;
    try {
        if (savepoint)
            m_connection->ExecSQL(QStringLiteral("SAVEPOINT qv_count"));
        TUniQuery count(m_connection);
        count.Options().OneReadingStatement = true;
        count.m_callsChecked = true; // those of the statement, and count()
        count.SetSQL(QStringLiteral("select count(*) from (\n") + inner + QStringLiteral("\n) qv_count"));
        count.Execute();
        if (count.IsQuery() && !count.Eof()) {
            m_count = count.Fields()[0].AsLargeInt();
            m_countKnown = true;
        }
        count.Close();
    } catch (const EDatabaseError &e) {
        if (IsRunFatal(e))
            throw;
        m_countError = e.message();
        if (savepoint)
            m_connection->ExecSQL(QStringLiteral("ROLLBACK TO SAVEPOINT qv_count"));
    }
    if (savepoint)
        m_connection->ExecSQL(QStringLiteral("RELEASE SAVEPOINT qv_count"));
}

void TUniQuery::checkPgCalls()
{
    pg_conn *pg = m_connection->PostgresHandle();
    if (!pg)
        raise(QStringLiteral("The PostgreSQL connection is not open"));
    m_connection->keepPendingResults(this);
    // Prepared alone first: one statement, and its columns.
    const QByteArray sql = m_sql.toUtf8();
    PGresult *prepared = PQprepare(pg, "", sql.constData(), 0, nullptr);
    const bool ok = PQresultStatus(prepared) == PGRES_COMMAND_OK;
    const QString prepareError = QString::fromUtf8(PQresultErrorMessage(prepared)).trimmed();
    PQclear(prepared);
    if (!ok)
        raise(prepareError.isEmpty() ? QString::fromUtf8(PQerrorMessage(pg)).trimmed() : prepareError);
    PGresult *described = PQdescribePrepared(pg, "");
    const bool describedOk = PQresultStatus(described) == PGRES_COMMAND_OK;
    const QString describeError = QString::fromUtf8(PQresultErrorMessage(described)).trimmed();
    const int columns = describedOk ? PQnfields(described) : 0;
    PQclear(described);
    if (!describedOk)
        raise(describeError);
    // COPY, ANALYZE and the like describe no rows.
    if (columns == 0)
        raise(dac::NoRowsRefusal(QStringLiteral("PostgreSQL")));
    TLibpqSession session(pg, m_connection);
    const TReadOnlyPause pause = CallsCheckPause(*m_connection, PQtransactionStatus(pg) == PQTRANS_INTRANS);
    if (const QString refusal = dac::CheckPgCalls(session, pause, m_sql, columns); !refusal.isEmpty())
        raise(refusal);
}

void TUniQuery::executeOneMysql()
{
    MYSQL *my = m_connection->MysqlHandle();
    if (!my)
        raise(QStringLiteral("The MySQL connection is not open"));
    m_connection->keepPendingResults(this);
    const QByteArray sql = m_sql.toUtf8();
    const auto stmtError = [this](MYSQL_STMT *stmt) {
        const QString error = QString::fromUtf8(mysql_stmt_error(stmt)).trimmed();
        const QString code = QString::number(mysql_stmt_errno(stmt));
        mysql_stmt_close(stmt);
        raise(error, code);
    };
    // The server prepares one statement only: a second one is a syntax error.
    MYSQL_STMT *stmt = mysql_stmt_init(my);
    if (!stmt)
        raise(QString::fromUtf8(mysql_error(my)).trimmed());
    if (mysql_stmt_prepare(stmt, sql.constData(), static_cast<unsigned long>(sql.size())) != 0)
        stmtError(stmt);
    // SELECT ... INTO OUTFILE and statements that are no query have no columns.
    const bool call = StartsWithCall(m_sql, TSqlDialect::MySQL);
    const bool rows = mysql_stmt_field_count(stmt) > 0 || call;
    mysql_stmt_close(stmt);
    if (!rows)
        raise(dac::NoRowsRefusal(QStringLiteral("MySQL")));
    // ANALYZE TABLE, CHECK TABLE and the like return rows too: only a
    // statement the server can explain (a select) is one. Prepared, not run.
    if (!call) {
        MYSQL_STMT *explain = mysql_stmt_init(my);
        if (!explain)
            raise(QString::fromUtf8(mysql_error(my)).trimmed());
        const QByteArray explainSql = "EXPLAIN " + sql;
        const bool explains =
            mysql_stmt_prepare(explain, explainSql.constData(), static_cast<unsigned long>(explainSql.size())) == 0;
        mysql_stmt_close(explain);
        if (!explains)
            raise(NotExplainable(QStringLiteral("MySQL")));
    }
    // Run as the server prepared it, by name, its rows streamed as text.
    MYSQL_STMT *set = mysql_stmt_init(my);
    if (!set)
        raise(QString::fromUtf8(mysql_error(my)).trimmed());
    static const char setSql[] = "SET @qv_export_sql = ?";
    if (mysql_stmt_prepare(set, setSql, sizeof(setSql) - 1) != 0)
        stmtError(set);
    MYSQL_BIND bind{};
    unsigned long length = static_cast<unsigned long>(sql.size());
    bind.buffer_type = MYSQL_TYPE_STRING;
    bind.buffer = const_cast<char *>(sql.constData());
    bind.buffer_length = length;
    bind.length = &length;
    if (mysql_stmt_bind_param(set, &bind) || mysql_stmt_execute(set))
        stmtError(set);
    mysql_stmt_close(set);
    static const char prepareSql[] = "PREPARE qv_export FROM @qv_export_sql";
    if (mysql_real_query(my, prepareSql, sizeof(prepareSql) - 1) != 0)
        raise(QString::fromUtf8(mysql_error(my)).trimmed(), QString::number(mysql_errno(my)));
    runMysqlStream(my, QByteArrayLiteral("EXECUTE qv_export"));
}

void TUniQuery::executeOneSqlite()
{
    sqlite3 *db = m_connection->SqliteHandle();
    if (!db)
        raise(QStringLiteral("The SQLite connection is not open"));
    // Kept while the query is open: the driver prepares the statement again under it.
    sqlite3_set_authorizer(db, ReadOnlyAuthorizer, nullptr);
    m_liteAuthorized = db;
    const auto refuse = [this](const QString &message) {
        endSqliteAuthorizer();
        raise(message);
    };
    const QByteArray sql = m_sql.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    const char *tail = nullptr;
    t_refusedAction.clear();
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, &tail) != SQLITE_OK) {
        const QString error = QString::fromUtf8(sqlite3_errmsg(db));
        refuse(t_refusedAction.isEmpty() ? error : SqliteRefusal(t_refusedAction));
    }
    if (!stmt)
        refuse(QStringLiteral("SQL statement is empty"));
    const qsizetype used = tail ? tail - sql.constData() : sql.size();
    // What follows must be nothing SQLite would run: blanks, comments, ";".
    QString second;
    for (const char *rest = tail; rest && *rest && second.isEmpty();) {
        sqlite3_stmt *next = nullptr;
        const char *after = nullptr;
        const int rc = sqlite3_prepare_v2(db, rest, -1, &next, &after);
        if (rc != SQLITE_OK || next)
            second = rc != SQLITE_OK ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("a second statement");
        sqlite3_finalize(next);
        if (after == rest)
            break;
        rest = after;
    }
    const bool returnsRows = sqlite3_column_count(stmt) > 0;
    const bool readOnly = sqlite3_stmt_readonly(stmt) != 0;
    sqlite3_finalize(stmt);
    if (!second.isEmpty())
        refuse(QStringLiteral("SQLite found more than one statement in the text (%1), and none of it was run: an "
                              "export runs one read-only statement.")
                   .arg(second));
    if (!returnsRows)
        refuse(dac::NoRowsRefusal(QStringLiteral("SQLite")));
    if (!readOnly)
        refuse(SqliteRefusal(QStringLiteral("it writes")));
    m_query = std::make_unique<QSqlQuery>(m_connection->SqlDatabase());
    m_query->setForwardOnly(m_options.UniDirectional);
    m_query->setNumericalPrecisionPolicy(QSql::HighPrecision);
    m_prepared = true;
    if (!m_query->exec(QString::fromUtf8(sql.constData(), used))) {
        const QSqlError error = m_query->lastError();
        endSqliteAuthorizer();
        raise(error);
    }
    openDriverResult();
}

void TUniQuery::endSqliteAuthorizer()
{
    if (m_liteAuthorized)
        sqlite3_set_authorizer(m_liteAuthorized, nullptr, nullptr);
    m_liteAuthorized = nullptr;
}

void TUniQuery::executeOneOdbc()
{
    void *hdbc = m_connection->OdbcHandle();
    if (!hdbc)
        raise(QStringLiteral("The ODBC connection is not open"));
    m_connection->keepPendingResults(this);
    QString text = m_sql;
    // A driver that prepares one statement may take a comment after the final ";" for a second one.
    const TSqlDialect dialect = m_connection->ScriptDialect();
    if (const QStringList parts = SplitSqlScript(text, dialect); parts.size() == 1)
        text = parts.first();
    // The SQLite ODBC driver applies some PRAGMAs while it prepares the
    // statement, and no authorizer can be set through it: only a statement
    // whose first word reads is prepared.
    if (dialect == TSqlDialect::SQLite
        && !StartsWithWord(text, {QLatin1StringView("select"), QLatin1StringView("with"), QLatin1StringView("values")}))
        raise(QStringLiteral("Through the SQLite ODBC driver an export's query must begin with SELECT, WITH or "
                             "VALUES, with nothing before it (not even a comment), and it was not run: the driver "
                             "applies some PRAGMAs while it prepares a statement. Log on to the SQLite file itself "
                             "to run any other statement."));
    // psqlODBC splits a text into statements itself and runs each: the
    // server opens it as one cursor first, which it refuses for several.
    const bool postgres = dialect == TSqlDialect::PostgreSQL;
    if (postgres) {
        dac::TOdbcStatement set(hdbc, QStringLiteral("select set_config('qv.export_sql', ?, false)"));
        set.Execute({QVariant(text)});
        dac::TOdbcStatement check(hdbc,
                                  QStringLiteral("DO $qv$ DECLARE c refcursor; BEGIN "
                                                 "OPEN c FOR EXECUTE current_setting('qv.export_sql'); CLOSE c; "
                                                 "END $qv$"),
                                  false);
        try {
            check.Execute({});
        } catch (const EDatabaseError &e) {
            if (IsRunFatal(e))
                throw;
            raise(QStringLiteral("PostgreSQL does not open the text as one query (%1), and none of it was run: ")
                      .arg(e.message().simplified())
                  + OneReadingStatementRule);
        }
    }
    m_odbc = std::make_unique<dac::TOdbcStatement>(hdbc, text, true);
    m_prepared = true;
    const bool call = StartsWithCall(text, dialect);
    if (m_odbc->PreparedColumnCount() == 0 && !call) {
        m_odbc.reset();
        raise(dac::NoRowsRefusal(QStringLiteral("The ODBC driver")));
    }
    if (postgres) {
        // The columns name the view that names the statement's calls.
        const int columns = m_odbc->PreparedColumnCount();
        TOdbcPgSession session(hdbc);
        const QString refusal = dac::CheckPgCalls(session, CallsCheckPause(*m_connection, false), text, columns);
        if (!refusal.isEmpty()) {
            m_odbc.reset();
            raise(refusal);
        }
    }
    if (dialect == TSqlDialect::MySQL && !call) {
        try {
            dac::TOdbcStatement explain(hdbc, QStringLiteral("EXPLAIN ") + text, true);
        } catch (const EDatabaseError &e) {
            if (IsRunFatal(e))
                throw;
            m_odbc.reset();
            raise(NotExplainable(QStringLiteral("MySQL")));
        }
    }
    m_odbc->Execute({}, false);
    openDriverResult();
}
