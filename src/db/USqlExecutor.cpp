/*
 * Runs SQL through one TUniScript owned for the executor's whole life, whose error hook aborts the
 * script and rethrows the statement's message as EDatabaseError. m_success is set before each run
 * and cleared by that hook just before it throws.
 */
#include "db/USqlExecutor.h"

#include "db/UDBUtil.h"
#include "platform/dac/UniScript.h"
#include "shell/ULog.h"
#include "shell/ULogger.h"

TUniSqlExecutor::TUniSqlExecutor() : m_script(std::make_unique<TUniScript>())
{
    // ScriptError: stop the script and raise the statement's message.
    m_script->SetOnError([this](TUniScript &, const EDatabaseError &error, const QString &, TErrorAction &action) {
        action = eaAbort;
        m_success = false;
        throw EDatabaseError(error.message());
    });
}

TUniSqlExecutor::~TUniSqlExecutor() = default;

void TUniSqlExecutor::SetConnection(TUniConnection *connection)
{
    m_connection = connection;
}

bool TUniSqlExecutor::Execute(const QString &sql)
{
    if (TLogger *logger = TLog::GlobalLogger())
        logger->LogDebug(sql);
    m_success = true;
    m_script->SetConnection(m_connection);
    m_script->SetSQL(sql);
    m_script->Execute();
    ReopenDBFConnection(m_script->Connection());
    return m_success;
}

// Unlike the text overload, the streamed script is not written to the debug log.
bool TUniSqlExecutor::Execute(TSqlScriptSource source)
{
    m_success = true;
    m_script->SetConnection(m_connection);
    m_script->SetSource(std::move(source));
    m_script->Execute();
    ReopenDBFConnection(m_script->Connection());
    return m_success;
}
