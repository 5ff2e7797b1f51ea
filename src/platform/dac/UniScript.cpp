#include "platform/dac/UniScript.h"
#include "platform/UText.h"
#include "platform/dac/DacFailure.h"
#include "platform/dac/DacOdbcStatement.h"

#include <functional>
#include <libpq-fe.h>
#include <mysql.h>
#include <sqlite3.h>

namespace {

// How the session reads its text now: a script may change it on the way
// (SET sql_mode, SET standard_conforming_strings), as the shells see it.
TSqlRules sessionRules(const TUniConnection &connection)
{
    TSqlRules rules = TSqlRules::Of(connection.ScriptDialect());
    if (PGconn *pg = connection.PostgresHandle()) {
        const char *value = PQparameterStatus(pg, "standard_conforming_strings");
        rules.standardStrings = !value || qstrcmp(value, "off") != 0;
    }
    if (MYSQL *my = connection.MysqlHandle()) {
        rules.backslashEscapes = (my->server_status & SERVER_STATUS_NO_BACKSLASH_ESCAPES) == 0;
        rules.ansiQuotes = (my->server_status & SERVER_STATUS_ANSI_QUOTES) != 0;
    }
    return rules;
}

// Over ODBC the session is asked in its own words, at the start and after a
// SET (the statements that change how text reads).
TSqlRules odbcSessionRules(const TUniConnection &connection, TSqlRules rules)
{
    const bool mysql = rules.dialect == TSqlDialect::MySQL;
    try {
        dac::TOdbcStatement question(
            connection.OdbcHandle(),
            mysql ? QStringLiteral("select @@sql_mode") : QStringLiteral("show standard_conforming_strings"), false);
        question.Execute({}, true);
        const QList<QVariantList> rows = question.TakeRows();
        if (rows.isEmpty() || rows.first().isEmpty())
            return rules;
        const QString value = rows.first().first().toString().toUpper();
        if (mysql) {
            const QStringList modes = value.split(u',');
            rules.backslashEscapes = !modes.contains(QStringLiteral("NO_BACKSLASH_ESCAPES"));
            rules.ansiQuotes = modes.contains(QStringLiteral("ANSI_QUOTES")) || modes.contains(QStringLiteral("ANSI"));
        } else {
            rules.standardStrings = value != u"OFF";
        }
    } catch (const EDatabaseError &) { // an older server, a driver that cannot say: the defaults
    }
    return rules;
}

// Session settings an ODBC back end is asked for in its own words.
bool asksOdbcSession(const TUniConnection &connection)
{
    return connection.ProviderKind() == TProviderKind::ODBC
        && (connection.ScriptDialect() == TSqlDialect::MySQL || connection.ScriptDialect() == TSqlDialect::PostgreSQL);
}

// Script text for libpq as the script's bytes, in pieces of bounded size
// cut between characters.
bool putCopyData(PGconn *pg, QStringView data)
{
    constexpr qsizetype piece = 1 << 16;
    qsizetype at = 0;
    while (at < data.size()) {
        qsizetype size = qMin(piece, data.size() - at);
        if (at + size < data.size() && data.at(at + size - 1).isHighSurrogate())
            ++size;
        const QByteArray bytes = ScriptBytesOf(data.mid(at, size));
        if (PQputCopyData(pg, bytes.constData(), int(bytes.size())) != 1)
            return false;
        at += size;
    }
    return true;
}

// One statement on the PostgreSQL connection as psql runs it: every result
// is read; COPY FROM STDIN takes the script's data lines, COPY TO STDOUT
// rows and a select's rows are read and dropped a row at a time.
void runPostgres(TUniConnection &connection, const QString &sql,
                 const std::function<void(const TSqlScriptReader::TCopySink &)> &copyData)
{
    PGconn *pg = connection.PostgresHandle();
    connection.keepPendingResults();
    // The script's bytes as they stand: the session's client_encoding (which
    // the script may set) says how the server reads them.
    if (!PQsendQuery(pg, ScriptBytesOf(sql).constData()))
        dac::RaiseDatabaseError(QString::fromUtf8(PQerrorMessage(pg)).trimmed(), QString(), &connection);
    // Rows a select returns are dropped one at a time, not gathered whole first.
    PQsetSingleRowMode(pg);
    QString error, code;
    while (PGresult *result = PQgetResult(pg)) {
        switch (PQresultStatus(result)) {
        case PGRES_COPY_IN:
            // The data lines are read from the script (and passed over after a failure) in any case.
            copyData([&](QStringView data) {
                if (error.isEmpty() && !putCopyData(pg, data))
                    error = QString::fromUtf8(PQerrorMessage(pg)).trimmed();
            });
            PQputCopyEnd(pg, error.isEmpty() ? nullptr : "the data could not be sent");
            break;
        case PGRES_COPY_OUT: {
            char *row = nullptr;
            while (PQgetCopyData(pg, &row, 0) > 0)
                PQfreemem(row);
            break;
        }
        case PGRES_COPY_BOTH: PQputCopyEnd(pg, "not supported in a script"); break;
        case PGRES_FATAL_ERROR:
            if (error.isEmpty()) {
                code = QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE));
                error = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
                if (!code.isEmpty())
                    error += QStringLiteral("(%1)").arg(code);
            }
            break;
        default: break;
        }
        PQclear(result);
    }
    if (error.isEmpty() && PQstatus(pg) == CONNECTION_BAD)
        error = QString::fromUtf8(PQerrorMessage(pg)).trimmed();
    if (!error.isEmpty())
        dac::RaiseDatabaseError(error, code, &connection);
}

// One statement on the MariaDB connection as the mariadb client runs it:
// every result is read (a procedure's, several statements'), and the error
// of any of them fails the statement.
void runMysql(TUniConnection &connection, const QString &sql)
{
    MYSQL *my = connection.MysqlHandle();
    connection.keepPendingResults();
    auto raise = [&] {
        const QString message = QString::fromUtf8(mysql_error(my)).trimmed();
        const QString code = QString::number(mysql_errno(my));
        // What is left of the text's results goes, so the connection is free again.
        while (mysql_more_results(my) && mysql_next_result(my) == 0)
            if (MYSQL_RES *more = mysql_use_result(my))
                mysql_free_result(more);
        dac::RaiseDatabaseError(message, code, &connection);
    };
    // The script's bytes as they stand: the session's character set (SET NAMES) says how the server reads them.
    const QByteArray text = ScriptBytesOf(sql);
    if (mysql_real_query(my, text.constData(), static_cast<unsigned long>(text.size())) != 0)
        raise();
    for (;;) {
        if (MYSQL_RES *result = mysql_use_result(my)) {
            while (mysql_fetch_row(result)) {}
            const bool failed = mysql_errno(my) != 0;
            mysql_free_result(result);
            if (failed)
                raise();
        } else if (mysql_field_count(my) != 0) {
            raise();
        }
        const int status = mysql_next_result(my);
        if (status > 0)
            raise();
        if (status < 0)
            break;
    }
}

// One statement on the SQLite connection as sqlite3 runs it, with the
// script's bytes as they stand (sqlite3 keeps bytes that are not UTF-8 in
// the text it stores).
void runSqliteBytes(TUniConnection &connection, const QByteArray &sql)
{
    sqlite3 *db = connection.SqliteHandle();
    const char *tail = sql.constData();
    const char *const end = tail + sql.size();
    while (tail < end) {
        sqlite3_stmt *stmt = nullptr;
        int rc = sqlite3_prepare_v2(db, tail, int(end - tail), &stmt, &tail);
        if (rc == SQLITE_OK && stmt) {
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {}
            if (rc == SQLITE_DONE)
                rc = SQLITE_OK;
        }
        const QString message = rc == SQLITE_OK ? QString() : QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(stmt);
        if (rc != SQLITE_OK)
            dac::RaiseDatabaseError(message, QString::number(rc), &connection);
    }
}

// A statement holding bytes that are not UTF-8 goes only where the
// database's own client would send those bytes as they stand; the drivers
// that take text (ODBC, the Qt drivers) would change them.
void refuseRawBytes(const QString &sql, int line, const QString &where)
{
    const qsizetype at = FirstRawScriptByte(sql);
    if (at < 0)
        return;
    throw EDatabaseError(
        QStringLiteral("line %1: the statement holds the byte 0x%2, which is not UTF-8 text; %3 takes a statement "
                       "as text and would change it, so it is not run")
            .arg(line + int(QStringView(sql).left(at).count(u'\n')))
            .arg(sql.at(at).unicode() - 0xDC00, 2, 16, QChar(u'0'))
            .arg(where));
}

bool hasCodeWord(const QString &sql, const TSqlRules &rules, QStringView word)
{
    qsizetype i = 0;
    while (i < sql.size()) {
        const qsizetype skipped = SqlSkipNonCode(sql, i, rules);
        if (skipped != i) {
            i = skipped;
            continue;
        }
        if (!sql.at(i).isLetter()) {
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < sql.size() && (sql.at(j).isLetterOrNumber() || sql.at(j) == u'_'))
            ++j;
        if (QStringView(sql).mid(i, j - i).compare(word, Qt::CaseInsensitive) == 0)
            return true;
        i = j;
    }
    return false;
}

// psqlODBC cannot feed or read COPY's own data stream: it would wait for it for good.
void refuseCopyOverOdbc(const QString &sql, const TSqlRules &rules)
{
    const QStringList first = SqlLeadingWords(sql, 1, rules);
    if (first.isEmpty() || first.first() != u"COPY")
        return;
    if (hasCodeWord(sql, rules, u"STDIN") || hasCodeWord(sql, rules, u"STDOUT"))
        throw EDatabaseError(QStringLiteral("COPY ... FROM STDIN and COPY ... TO STDOUT do not run through ODBC; "
                                            "connect to PostgreSQL directly to run this script: %1")
                                 .arg(sql.left(200)));
}

// A script may set the session's encoding for its own bytes (a dump's SET
// NAMES or client_encoding); the program's own statements after it are
// UTF-8, so the encoding the session had is set again when the script ends.
class TSessionEncoding {
public:
    explicit TSessionEncoding(TUniConnection &connection)
        : m_pg(connection.PostgresHandle()), m_my(connection.MysqlHandle())
    {
        if (m_pg)
            m_pgEncoding = PQclientEncoding(m_pg);
        if (m_my)
            m_myCharset = mysql_character_set_name(m_my);
    }
    ~TSessionEncoding()
    {
        if (m_pg && PQstatus(m_pg) == CONNECTION_OK
            && (PQtransactionStatus(m_pg) == PQTRANS_IDLE || PQtransactionStatus(m_pg) == PQTRANS_INTRANS)
            && m_pgEncoding >= 0 && PQclientEncoding(m_pg) != m_pgEncoding)
            PQsetClientEncoding(m_pg, pg_encoding_to_char(m_pgEncoding));
        if (m_my && !m_myCharset.isEmpty())
            mysql_set_character_set(m_my, m_myCharset.constData());
    }
    TSessionEncoding(const TSessionEncoding &) = delete;
    TSessionEncoding &operator=(const TSessionEncoding &) = delete;

private:
    PGconn *m_pg = nullptr;
    MYSQL *m_my = nullptr;
    int m_pgEncoding = -1;
    QByteArray m_myCharset;
};

} // namespace

TUniScript::TUniScript(TUniConnection *connection) : m_connection(connection) {}

TUniScript::~TUniScript() = default;

void TUniScript::AddSQL(const QString &line)
{
    m_sql = m_sql.isEmpty() ? line : m_sql + u'\n' + line;
}

QStringList TUniScript::Statements() const
{
    return SplitSqlScript(m_sql, m_connection ? m_connection->ScriptDialect() : TSqlDialect::Generic);
}

TSqlRules SessionSqlRules(const TUniConnection &connection)
{
    const TSqlRules rules = sessionRules(connection);
    return asksOdbcSession(connection) ? odbcSessionRules(connection, rules) : rules;
}

void TUniScript::runStatement(const QString &statement, const TSqlRules &rules, TSqlScriptReader &reader,
                              TUniQuery &query)
{
    TUniConnection &connection = *m_connection;
    const TProviderKind kind = connection.ProviderKind();
    const TSqlDialect dialect = connection.ScriptDialect();
    if (!m_dataSet && connection.PostgresHandle())
        return runPostgres(connection, statement,
                           [&reader](const TSqlScriptReader::TCopySink &sink) { reader.TakeCopyData(sink); });
    if (!m_dataSet && connection.MysqlHandle())
        return runMysql(connection, statement);
    if (!m_dataSet && kind == TProviderKind::SQLite && connection.SqliteHandle() && FirstRawScriptByte(statement) >= 0)
        return runSqliteBytes(connection, ScriptBytesOf(statement));
    refuseRawBytes(statement, reader.StatementLine(),
                   kind == TProviderKind::ODBC ? QStringLiteral("ODBC") : QStringLiteral("this connection"));
    const bool odbc = kind == TProviderKind::ODBC;
    if (odbc && dialect == TSqlDialect::PostgreSQL)
        refuseCopyOverOdbc(statement, rules);
    if (!m_dataSet && odbc && (dialect == TSqlDialect::PostgreSQL || dialect == TSqlDialect::MySQL)) {
        connection.keepPendingResults();
        dac::TOdbcStatement(connection.OdbcHandle(), statement, false).ExecuteReadingAllResults();
        return;
    }
    query.SetSQL(statement);
    // Scripts carry no parameters: a ":" is literal text here.
    query.ExecuteText();
}

void TUniScript::Execute()
{
    if (!m_connection)
        throw EDatabaseError(QStringLiteral("No connection is assigned to the script"));
    m_executed = 0;
    m_completed = false;
    if (!m_connection->Connected())
        m_connection->Connect();
    TUniQuery own(m_connection);
    TUniQuery *query = m_dataSet ? m_dataSet : &own;
    if (query->Connection() != m_connection)
        query->SetConnection(m_connection);
    TSqlScriptReader reader = m_source ? TSqlScriptReader(m_source, m_connection->ScriptDialect())
                                       : TSqlScriptReader(m_sql, m_connection->ScriptDialect(), true);
    const TSessionEncoding encoding(*m_connection);
    QString statement;
    const bool askOdbc = asksOdbcSession(*m_connection);
    TSqlRules odbcRules = askOdbc ? odbcSessionRules(*m_connection, sessionRules(*m_connection)) : TSqlRules();
    for (;;) {
        const TSqlRules rules = askOdbc ? odbcRules : sessionRules(*m_connection);
        if (!reader.Next(statement, rules)) {
            if (reader.Error().isEmpty())
                break;
            // A line the shell itself would refuse stops the script there.
            statement.clear();
            const EDatabaseError error(reader.Error());
            TErrorAction action = eaFail;
            if (m_onError)
                m_onError(*this, error, statement, action);
            if (action == eaContinue)
                break;
            if (action == eaAbort)
                return;
            throw error;
        }
        try {
            runStatement(statement, rules, reader, *query);
            ++m_executed;
            if (askOdbc && SqlLeadingWords(statement, 1, odbcRules).value(0) == u"SET")
                odbcRules = odbcSessionRules(*m_connection, odbcRules);
        } catch (const EDatabaseError &e) {
            TErrorAction action = eaFail;
            if (m_onError)
                m_onError(*this, e, statement, action);
            if (action == eaContinue)
                continue;
            if (action == eaAbort)
                return;
            throw;
        }
    }
    m_completed = true;
}
