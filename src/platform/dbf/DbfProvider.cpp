// Puts the DBF engine behind the data-access layer's "DBF" provider: the
// in-memory connection gets the folder's tables when it opens, and every
// statement passes the engine before SQLite sees it.
#include "platform/dac/UniConnection.h"
#include "platform/dbf/DbfEngine.h"

namespace {

struct DbfProviderRegistration {
    DbfProviderRegistration()
    {
        TUniConnection::RegisterOpenHook(QStringLiteral("DBF"), [](TUniConnection &c) {
            dbf::DbfEngine::attach(c.SqliteHandle(), c.Database(),
                                   dbf::formatFromOption(c.SpecificOptions().Values(QStringLiteral("DBFFormat"))));
        });
        TUniConnection::RegisterStatementHook(QStringLiteral("DBF"), [](TUniConnection &c, const QString &sql) {
            sqlite3 *db = c.SqliteHandle();
            return db && dbf::DbfEngine::executeSpecial(db, sql);
        });
        TUniConnection::RegisterFailureHook(QStringLiteral("DBF"), [](const TUniConnection &c, const QString &message) {
            sqlite3 *db = c.SqliteHandle();
            return db ? dbf::DbfEngine::explainFailure(db, message) : message;
        });
    }
};

const DbfProviderRegistration g_registration;

}
