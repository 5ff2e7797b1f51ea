#include "platform/dac/UniScript.h"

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

void TUniScript::Execute()
{
    if (!m_connection)
        throw EDatabaseError(QStringLiteral("No connection is assigned to the script"));
    m_executed = 0;
    m_completed = false;
    if (!m_connection->Connected())
        m_connection->Connect();
    const QStringList statements = Statements();
    TUniQuery own(m_connection);
    TUniQuery *query = m_dataSet ? m_dataSet : &own;
    if (query->Connection() != m_connection)
        query->SetConnection(m_connection);
    for (const QString &statement : statements) {
        try {
            query->SetSQL(statement);
            // Scripts carry no parameters: a ":" is literal text here.
            query->ExecuteText();
            ++m_executed;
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
