// A query's life: connection, SQL text, preparing and running the statement
// on the driver path that fits (Qt, direct ODBC, the streamed selects).
#include "platform/dac/UniQuery.h"
#include "platform/dac/DacFailure.h"
#include "platform/dac/DacInternal.h"
#include "platform/dac/DacOdbcStatement.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <libpq-fe.h>

// ---- TUniQuery ------------------------------------------------------------------

TUniQuery::TUniQuery(TUniConnection *connection)
{
    SetConnection(connection);
}

// The statement and any stream are released while the connection is still attached, and only then
// does the connection forget this query.
TUniQuery::~TUniQuery()
{
    PQclear(m_pgRow);
    releaseStatement();
    if (m_connection)
        m_connection->detachQuery(this);
}

void TUniQuery::SetConnection(TUniConnection *connection)
{
    // Same connection: nothing changes, and a prepared statement or open result stays as it is.
    if (connection == m_connection)
        return;
    // A prepared statement belongs to the old connection's database handle, so it is dropped
    // before switching.
    releaseStatement();
    if (m_connection)
        m_connection->detachQuery(this);
    m_connection = connection;
    if (m_connection)
        m_connection->attachQuery(this);
    // The dialect decides what counts as quoted text.
    SetSQL(m_sql);
}

void TUniQuery::releaseStatement()
{
    // Close runs first so an open cursor or stream is ended before the objects holding it are
    // destroyed.
    Close();
    m_query.reset();
    m_odbc.reset();
    // Cleared so the next Execute calls Prepare again.
    m_prepared = false;
}

void TUniQuery::detachConnection()
{
    // Used when the connection is going away: the query forgets it without calling detachQuery
    // back.
    releaseStatement();
    m_connection = nullptr;
}

void TUniQuery::SetSQL(const QString &sql)
{
    releaseStatement();
    m_sql = sql;
    // Placeholders are found by the connection's dialect, or Generic without one. m_parsed.text is
    // what the driver gets, and positions names each "?" in order.
    m_parsed = ParseSqlParams(sql, m_connection ? m_connection->ScriptDialect() : TSqlDialect::Generic);
    m_params.rebuild(m_parsed.names);
}

void TUniQuery::AddSQL(const QString &line)
{
    // Example: text "select *" plus AddSQL("from t") gives "select *\nfrom t", which is then
    // parsed again.
    SetSQL(m_sql.isEmpty() ? line : m_sql + u'\n' + line);
}

void TUniQuery::requireConnection() const
{
    if (!m_connection)
        throw EDatabaseError(QStringLiteral("No connection is assigned to the query"));
    // The connection is opened on first use.
    if (!m_connection->Connected())
        m_connection->Connect();
}

void TUniQuery::raise(const QString &what, const QString &nativeCode) const
{
    dac::RaiseDatabaseError(what, nativeCode, m_connection);
}

void TUniQuery::raise(const QSqlError &error) const
{
    dac::RaiseDatabaseError(dac::ErrorText(error), error, m_connection);
}

void TUniQuery::Prepare()
{
    // The connection check and connect happen even when the statement is already prepared.
    requireConnection();
    if (m_prepared)
        return;
    if (m_sql.trimmed().isEmpty())
        raise(QStringLiteral("SQL statement is empty"));
    m_connection->keepPendingResults(this);
    // ODBC, SQL Server and Access go through TOdbcStatement, which is told whether the text has
    // placeholders.
    if (usesDirectOdbc()) {
        m_odbc = std::make_unique<dac::TOdbcStatement>(m_connection->OdbcHandle(), m_parsed.text,
                                                       !m_parsed.positions.isEmpty());
        m_prepared = true;
        return;
    }
    m_query = std::make_unique<QSqlQuery>(m_connection->SqlDatabase());
    m_query->setForwardOnly(m_options.UniDirectional);
    // HighPrecision has Qt hand numeric values over as text, so no digits are lost to a double.
    m_query->setNumericalPrecisionPolicy(QSql::HighPrecision);
    // Only text with placeholders is prepared here; text without them is run as it stands in
    // runStatement.
    if (!m_parsed.positions.isEmpty()) {
        if (!m_query->prepare(m_parsed.text)) {
            const QSqlError error = m_query->lastError();
            // The failed query is dropped before raising, and m_prepared stays false, so a later
            // Prepare starts afresh.
            m_query.reset();
            raise(error);
        }
    }
    m_prepared = true;
}

void TUniQuery::UnPrepare()
{
    releaseStatement();
}

void TUniQuery::Close()
{
    // finish and CloseCursor are called only while a result is open.
    if (m_query && m_active)
        m_query->finish();
    if (m_odbc && m_active)
        m_odbc->CloseCursor();
    endMysqlStream();
    endPgStream();
    endSqliteStream();
    endSqliteAuthorizer();
    m_pgStream = false;
    m_pgSized.clear();
    m_active = false;
    m_eof = true;
    m_recNo = 0;
    // Rows read ahead by bufferPendingRows are discarded with the result.
    m_buffer.clear();
    m_bufferPos = 0;
    m_buffered = false;
    clearValues();
}

bool TUniQuery::usesDirectOdbc() const
{
    if (!m_connection)
        return false;
    const TProviderKind kind = m_connection->ProviderKind();
    return kind == TProviderKind::ODBC || kind == TProviderKind::SQLServer || kind == TProviderKind::Access;
}

QList<QVariant> TUniQuery::boundValues() const
{
    const TProviderKind kind = m_connection->ProviderKind();
    QList<QVariant> values;
    // One value per "?" in text order, so a name used twice is bound twice.
    for (const QString &name : m_parsed.positions)
        values << m_params.ParamByName(name).boundValue(kind);
    return values;
}

void TUniQuery::bindTo(QSqlQuery &query) const
{
    const QList<QVariant> values = boundValues();
    // Qt's positional binding counts from 0, in the same order as positions.
    for (qsizetype i = 0; i < values.size(); ++i)
        query.bindValue(int(i), values.at(i));
}

void TUniQuery::runStatement()
{
    m_connection->keepPendingResults(this);
    if (m_odbc) {
        m_odbc->Execute(boundValues(), false);
        return;
    }
    bool ok;
    // With no placeholders, a fresh QSqlQuery is made for each run.
    if (m_parsed.positions.isEmpty()) {
        // No parameters: run the text as it stands, so nothing in it is
        // mistaken for a placeholder.
        m_query = std::make_unique<QSqlQuery>(m_connection->SqlDatabase());
        m_query->setForwardOnly(m_options.UniDirectional);
        m_query->setNumericalPrecisionPolicy(QSql::HighPrecision);
        ok = m_query->exec(m_parsed.text);
    } else {
        // Otherwise the query prepared in Prepare is reused, with the current parameter values
        // bound again.
        bindTo(*m_query);
        ok = m_query->exec();
    }
    if (!ok)
        raise(m_query->lastError());
}

void TUniQuery::Execute()
{
    requireConnection();
    // Any previous result is closed before the text is checked or run.
    Close();
    if (m_sql.trimmed().isEmpty())
        raise(QStringLiteral("SQL statement is empty"));
    // OneReadingStatement skips the hook, Prepare and the count below.
    if (m_options.OneReadingStatement) { // past the statement hook too: the database decides
        executeOneStatement();
        return;
    }
    // A statement taken by the hook counts as having no rows and 0 rows affected.
    if (m_connection->RunStatementHook(m_sql)) {
        m_isQuery = false;
        m_rowsAffected = 0;
        return;
    }
    // Prepare runs again after releaseStatement, or when it never ran.
    if (!m_prepared || (!m_query && !m_odbc))
        Prepare();
    m_countKnown = false;
    m_countError.clear();
    if (m_options.QueryRecCount && SqlLooksLikeQuery(m_sql))
        countRows(); // before the statement: a pending forward-only result must not be disturbed
    // The streamed paths are tried in order: MySQL, then PostgreSQL, then SQLite. The first that
    // takes the statement sets m_isQuery itself, and the driver is not used.
    if (startMysqlStream() || startPgStream() || startSqliteStream()) {
        if (m_isQuery)
            openRows();
        return;
    }
    runStatement();
    openDriverResult();
}

void TUniQuery::openDriverResult()
{
    if (m_odbc) {
        // ODBC: with no result set, only the affected-row count is read.
        m_isQuery = m_odbc->HasResult();
        if (!m_isQuery) {
            m_rowsAffected = m_odbc->RowsAffected();
            return;
        }
        // Column types depend on the connection's UseUnicode option.
        const bool wide = m_connection->SpecificOptions().BoolValue(QStringLiteral("UseUnicode"));
        m_fields.clear();
        const QList<QSqlField> &columns = m_odbc->Columns();
        for (int i = 0; i < columns.size(); ++i)
            addField(columns.at(i), dac::OdbcColumnType(columns.at(i), m_odbc->TypeNames().value(i), wide));
        openRows(); // rows stream from the open cursor
        return;
    }
    m_isQuery = m_query->isSelect();
    if (!m_isQuery) {
        m_rowsAffected = m_query->numRowsAffected();
        return;
    }
    // The driver's result handle is passed when there is one, otherwise an empty QVariant.
    readFieldDefs(m_query->record(), m_query->result() ? m_query->result()->handle() : QVariant());
    openRows();
}

void TUniQuery::openRows()
{
    // -1 marks RowsAffected as not applicable for a statement that returns rows.
    m_rowsAffected = -1;
    m_active = true;
    m_recNo = 0;
    m_eof = false;
    // Next fetches the first row, so the fields hold it once Execute returns.
    Next();
}

void TUniQuery::ExecuteText()
{
    // With no positions, runStatement takes the path that runs the text unchanged. m_parsed stays
    // like this until SetSQL parses text again.
    m_parsed = TParsedSql{m_sql, {}, {}};
    m_params.rebuild({});
    Execute();
}

void TUniQuery::Open()
{
    Execute();
    // Execute has already run the statement, so what it did stands. The message shows at most the
    // first 200 characters of the SQL.
    if (!m_isQuery)
        raise(QStringLiteral("The statement returns no rows: %1").arg(m_sql.left(200)));
}
