#pragma once
// Connections to the live test servers and the fixture table the dictionary
// tests read: BLOB, text, numeric, date and identity columns, a composite
// and a unique index, and names that need quoting.
#include "platform/Exceptions.h"
#include "platform/dac/UniConnection.h"
#include "support/LiveServers.h"
#include "support/TestEnv.h"

#include <QStringList>
#include <memory>

namespace livefixture {

inline std::unique_ptr<TUniConnection> connect(const QString &provider)
{
    auto c = std::make_unique<TUniConnection>(provider);
    if (provider == "PostgreSQL" || provider == "MySQL") {
        testenv::useServer(*c, provider == "PostgreSQL" ? testenv::postgres() : testenv::mariadb());
    }
    c->Connect();
    return c;
}

inline std::unique_ptr<TUniConnection> connectOdbc(const QString &dsn)
{
    auto c = std::make_unique<TUniConnection>(QStringLiteral("ODBC"));
    c->SetServer(dsn);
    if (dsn != testenv::odbcSqliteDsn()) {
        const testenv::Server s = dsn == testenv::odbcPostgresDsn() ? testenv::postgres() : testenv::mariadb();
        c->SetUsername(s.user);
        c->SetPassword(s.password);
    }
    c->Connect();
    return c;
}

inline void exec(TUniConnection &c, const QStringList &statements)
{
    for (const QString &sql : statements)
        c.ExecSQL(sql);
}

// Runs its statements when the test ends, whatever the assertions did; a
// failing drop must not end the test program.
struct Cleanup {
    TUniConnection &c;
    QStringList statements;
    ~Cleanup()
    {
        for (const QString &sql : statements) {
            try {
                c.ExecSQL(sql);
            } catch (const Exception &) {
            }
        }
    }
};

}
