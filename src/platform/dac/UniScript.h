#pragma once
// Runs a script of several statements on a connection, one statement at a
// time, stopping at the first failure unless the error handler says go on.
// Statements are read as the database's own shell reads them, and on
// PostgreSQL and MariaDB run as it runs them: every result of a statement
// is read (a later one's error fails it), COPY ... FROM STDIN takes the
// script's data lines up to "\.".
#include "platform/dac/UniQuery.h"

#include <functional>

// How the session reads SQL text now (its quoting and escaping settings),
// asked of the session itself, through ODBC in its back end's words.
TSqlRules SessionSqlRules(const TUniConnection &connection);

enum TErrorAction { eaAbort, eaFail, eaException, eaContinue };

class TUniScript : public TObject {
public:
    // Called for a failing statement with its error and text. The action
    // starts as eaFail: raise the error from Execute. eaAbort stops quietly,
    // eaContinue goes on with the next statement. The handler may also throw.
    using TErrorHandler = std::function<void(TUniScript &script, const EDatabaseError &error, const QString &statement,
                                             TErrorAction &action)>;

    explicit TUniScript(TUniConnection *connection = nullptr);
    ~TUniScript() override;

    TUniConnection *Connection() const { return m_connection; }
    void SetConnection(TUniConnection *connection) { m_connection = connection; }
    QString SQLText() const { return m_sql; }
    void SetSQL(const QString &sql)
    {
        m_sql = sql;
        m_source = nullptr;
    }
    // The script read from source a piece at a time instead of SQLText
    // (Execute holds only the statement or COPY data being read).
    void SetSource(TSqlScriptSource source) { m_source = std::move(source); }
    void AddSQL(const QString &line);
    // When set, statements run through this query, so a statement that
    // returns rows leaves them there (not owned).
    TUniQuery *DataSet() const { return m_dataSet; }
    void SetDataSet(TUniQuery *query) { m_dataSet = query; }
    void SetOnError(TErrorHandler handler) { m_onError = std::move(handler); }

    // The statements Execute would run, in order.
    QStringList Statements() const;
    void Execute();
    // Statements that ran without error in the last Execute.
    int ExecutedCount() const { return m_executed; }
    // False when the last Execute stopped early (abort).
    bool Completed() const { return m_completed; }

private:
    void runStatement(const QString &statement, const TSqlRules &rules, TSqlScriptReader &reader, TUniQuery &query);

    TUniConnection *m_connection = nullptr;
    QString m_sql;
    TSqlScriptSource m_source;
    TUniQuery *m_dataSet = nullptr;
    TErrorHandler m_onError;
    int m_executed = 0;
    bool m_completed = false;
};
