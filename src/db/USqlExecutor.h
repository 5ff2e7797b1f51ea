#pragma once
// Runs an SQL script; true on success, a failing statement raises.
#include "platform/TObject.h"
#include "platform/dac/UniSqlText.h"

#include <QString>
#include <memory>

class TUniConnection;
class TUniScript;

class TSqlExecutor : public TObject {
public:
    virtual bool Execute(const QString &sql) = 0;
};

// Runs a script on a connection statement by statement and stops at the
// first failing one, raising its database message.
class TUniSqlExecutor : public TSqlExecutor {
public:
    TUniSqlExecutor();
    ~TUniSqlExecutor() override;

    void SetConnection(TUniConnection *connection);
    TUniConnection *Connection() const { return m_connection; }
    // True, or raises the failing statement's message.
    bool Execute(const QString &sql) override;
    // The same for a script read from source a piece at a time.
    bool Execute(TSqlScriptSource source);

private:
    std::unique_ptr<TUniScript> m_script;
    TUniConnection *m_connection = nullptr;
    bool m_success = false;
};
