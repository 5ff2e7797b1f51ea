// A query's text run as exactly one statement that only reads
// (TUniQueryOptions::OneReadingStatement): the database parses and checks
// it, never a reading of the text here.
#include "platform/dac/DacFailure.h"
#include "platform/dac/DacInternal.h"
#include "platform/dac/DacOdbcStatement.h"
#include "platform/dac/UniQuery.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlResult>

#include <libpq-fe.h>
#include <mysql.h>
#include <sqlite3.h>

namespace {

// Built-in PostgreSQL functions a read-only transaction lets act on the
// server or on other sessions.
bool ReachesPastReadOnly(const QString &name)
{
    static const QStringList names = {
        QStringLiteral("lo_export"),
        QStringLiteral("lo_import"),
        QStringLiteral("lo_unlink"),
        QStringLiteral("lo_create"),
        QStringLiteral("lo_creat"),
        QStringLiteral("lo_from_bytea"),
        QStringLiteral("lo_put"),
        QStringLiteral("pg_terminate_backend"),
        QStringLiteral("pg_cancel_backend"),
        QStringLiteral("pg_reload_conf"),
        QStringLiteral("pg_rotate_logfile"),
        QStringLiteral("pg_switch_wal"),
        QStringLiteral("pg_switch_xlog"),
        QStringLiteral("pg_create_restore_point"),
        QStringLiteral("pg_promote"),
        QStringLiteral("pg_wal_replay_pause"),
        QStringLiteral("pg_wal_replay_resume"),
        QStringLiteral("pg_backup_start"),
        QStringLiteral("pg_backup_stop"),
        QStringLiteral("pg_start_backup"),
        QStringLiteral("pg_stop_backup"),
        QStringLiteral("pg_create_physical_replication_slot"),
        QStringLiteral("pg_create_logical_replication_slot"),
        QStringLiteral("pg_drop_replication_slot"),
        QStringLiteral("pg_copy_physical_replication_slot"),
        QStringLiteral("pg_copy_logical_replication_slot"),
        QStringLiteral("pg_replication_slot_advance"),
        QStringLiteral("pg_logical_slot_get_changes"),
        QStringLiteral("pg_logical_slot_get_binary_changes"),
        QStringLiteral("pg_logical_emit_message"),
        QStringLiteral("pg_replication_origin_create"),
        QStringLiteral("pg_replication_origin_drop"),
        QStringLiteral("pg_file_write"),
        QStringLiteral("pg_file_rename"),
        QStringLiteral("pg_file_unlink"),
        QStringLiteral("pg_file_sync"),
        QStringLiteral("pg_log_backend_memory_contexts"),
        QStringLiteral("pg_stat_reset"),
        QStringLiteral("pg_stat_reset_shared"),
        QStringLiteral("pg_stat_reset_single_table_counters"),
        QStringLiteral("pg_stat_reset_single_function_counters"),
        QStringLiteral("pg_stat_reset_slru"),
        QStringLiteral("pg_stat_reset_replication_slot"),
        QStringLiteral("pg_notify"),
        QStringLiteral("set_config"),
        QStringLiteral("pg_advisory_lock"),
        QStringLiteral("pg_advisory_lock_shared"),
        QStringLiteral("pg_try_advisory_lock"),
        QStringLiteral("pg_try_advisory_lock_shared"),
    };
    // dblink runs statements on a connection of its own.
    return names.contains(name) || name.startsWith(QLatin1String("dblink"));
}

bool IsNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// The functions an expression of the server's plan calls: a name right
// before "(", outside the plan's '...' constants ("..." names are names).
QString RefusedCallIn(const QString &expr)
{
    const qsizetype n = expr.size();
    QString name;
    for (qsizetype i = 0; i < n;) {
        const QChar c = expr.at(i);
        if (c == u'\'') {
            // E'..' constants escape with a backslash.
            const bool escapes = i > 0 && (expr.at(i - 1) == u'E' || expr.at(i - 1) == u'e');
            for (++i; i < n; ++i) {
                if (escapes && expr.at(i) == u'\\') {
                    ++i;
                } else if (expr.at(i) == u'\'') {
                    if (i + 1 < n && expr.at(i + 1) == u'\'')
                        ++i;
                    else
                        break;
                }
            }
            ++i;
            name.clear();
        } else if (c == u'"') {
            name.clear();
            for (++i; i < n; ++i) {
                if (expr.at(i) == u'"') {
                    if (i + 1 < n && expr.at(i + 1) == u'"')
                        ++i;
                    else
                        break;
                }
                name += expr.at(i);
            }
            ++i;
        } else if (IsNameChar(c)) {
            const qsizetype start = i;
            while (i < n && IsNameChar(expr.at(i)))
                ++i;
            name = expr.mid(start, i - start).toLower();
        } else if (c == u'(') {
            if (ReachesPastReadOnly(name))
                return name;
            name.clear();
            ++i;
        } else {
            if (!c.isSpace())
                name.clear();
            ++i;
        }
    }
    return QString();
}

QString RefusedCallInJson(const QJsonValue &value)
{
    if (value.isString())
        return RefusedCallIn(value.toString());
    if (value.isArray()) {
        for (const QJsonValue &item : value.toArray())
            if (const QString found = RefusedCallInJson(item); !found.isEmpty())
                return found;
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            if (const QString found = RefusedCallInJson(it.value()); !found.isEmpty())
                return found;
    }
    return QString();
}

QString ServerCallRefusal(const QString &function)
{
    return QStringLiteral("The statement calls %1(), which acts on the database server past a read-only "
                          "transaction, and was not run: an export only reads.")
        .arg(function);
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

// A CALL's result sets are known only once the procedure runs.
bool StartsWithCall(const QString &sql)
{
    return StartsWithWord(sql, {QLatin1StringView("call")});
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

QString dac::PgServerReachingCall(const QByteArray &planJson)
{
    return RefusedCallInJson(QJsonDocument::fromJson(planJson).array());
}

void TUniQuery::executeOneStatement()
{
    m_countKnown = false;
    m_countError.clear();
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

void TUniQuery::checkPgPlan(pg_conn *pg, const QByteArray &sql)
{
    // The server's plan names the functions it calls, also those of SQL
    // functions it inlines; a function's own body is not seen.
    const QByteArray explain = "EXPLAIN (VERBOSE, FORMAT JSON)\n" + sql;
    PGresult *res = PQexecParams(pg, explain.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    if (PQresultStatus(res) != PGRES_TUPLES_OK) {
        const QString error = QString::fromUtf8(PQresultErrorMessage(res)).trimmed();
        PQclear(res);
        raise(QStringLiteral("PostgreSQL can not show its plan of the statement, so the functions it calls can not "
                             "be checked, and it was not run (an export runs a select, VALUES or TABLE): ")
              + error);
    }
    QByteArray json;
    for (int row = 0; row < PQntuples(res); ++row)
        json += PQgetvalue(res, row, 0);
    PQclear(res);
    if (const QString called = dac::PgServerReachingCall(json); !called.isEmpty())
        raise(ServerCallRefusal(called));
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
    const bool call = StartsWithCall(m_sql);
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
    if (dialect == TSqlDialect::PostgreSQL) {
        dac::TOdbcStatement set(hdbc, QStringLiteral("select set_config('qv.export_sql', ?, false)"));
        set.Execute({QVariant(text)});
        dac::TOdbcStatement check(
            hdbc,
            QStringLiteral("DO $qv$ DECLARE c refcursor; plan text; BEGIN "
                           "OPEN c FOR EXECUTE current_setting('qv.export_sql'); CLOSE c; "
                           "EXECUTE 'EXPLAIN (VERBOSE, FORMAT JSON) ' || current_setting('qv.export_sql') INTO plan; "
                           "PERFORM set_config('qv.export_plan', plan, false); END $qv$"),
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
        dac::TOdbcStatement plan(hdbc, QStringLiteral("select current_setting('qv.export_plan')"), false);
        plan.Execute({});
        const QList<QVariantList> rows = plan.TakeRows();
        const QByteArray json = rows.isEmpty() ? QByteArray() : rows.first().value(0).toString().toUtf8();
        if (const QString called = dac::PgServerReachingCall(json); !called.isEmpty())
            raise(ServerCallRefusal(called));
    }
    m_odbc = std::make_unique<dac::TOdbcStatement>(hdbc, text, true);
    m_prepared = true;
    const bool call = StartsWithCall(text);
    if (m_odbc->PreparedColumnCount() == 0 && !call) {
        m_odbc.reset();
        raise(dac::NoRowsRefusal(QStringLiteral("The ODBC driver")));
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
