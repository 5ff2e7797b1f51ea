#pragma once
// Connections to the live test servers and the fixture table the dictionary
// tests read: BLOB, text, numeric, date and identity columns, a composite
// and a unique index, and names that need quoting.
#include "platform/dac/UniConnection.h"
#include "support/LiveServers.h"
#include "support/TestEnv.h"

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

}
