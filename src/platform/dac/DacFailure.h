#pragma once
// Tells a failure that ends one statement or one file from one that no later
// statement of a run can escape, from the database's or the system's own
// error codes: the one place where those codes are read.
#include "platform/dac/UniConnection.h"

#include <QString>

class QSqlError;

namespace dac {

enum class TFailureReach {
    Item, // this statement or file failed; the next may succeed
    Run,  // connection lost, database or disk full or damaged, transaction rolled back by the database
};

// nativeCode: the SQLSTATE (PostgreSQL, ODBC and the servers behind it), the
// error number (MySQL/MariaDB) or the result code (SQLite). connection, when
// given, adds its own state: a link that is down, or a transaction it holds
// open that the database has ended.
TFailureReach ClassifyFailure(TProviderKind kind, const QString &nativeCode,
                              const TUniConnection *connection = nullptr);
// errno of a failed file write or read: a full disk, a quota, an I/O error.
TFailureReach ClassifyFileFailure(int error);

// Raises EDatabaseError with the message, or EFatalDatabaseError when the failure reaches the whole run.
[[noreturn]] void RaiseDatabaseError(const QString &message, TProviderKind kind, const QString &nativeCode,
                                     const TUniConnection *connection = nullptr);
[[noreturn]] void RaiseDatabaseError(const QString &message, const QString &nativeCode,
                                     const TUniConnection *connection);
[[noreturn]] void RaiseDatabaseError(const QString &message, const QSqlError &error, const TUniConnection *connection);
// Raises EInOutError with the message, or EFatalInOutError for a full disk and the like.
[[noreturn]] void RaiseFileError(const QString &message, int error);

}
