#pragma once
// How each provider's Qt connection is set up from a connection's settings
// and opened (the checks that come first, the texts of a failure).
#include "platform/dac/UniConnection.h"

#include <QSqlDatabase>
#include <QString>

namespace dac {

// The ODBC driver an Access file is opened with when the logon names none.
QString AccessDriverName();

// Raises EDatabaseError for an SQLite logon that cannot open its file as
// asked (none given, a password or key, a missing file not to be created).
void CheckSqliteLogon(const TUniConnection &connection);

// Opens a server provider's connection (PostgreSQL, MySQL, ODBC, SQL Server,
// Access, Oracle, DB2); returns the failure's message, empty when open.
QString OpenOnServer(QSqlDatabase &db, const TUniConnection &connection, const QString &title);

}
