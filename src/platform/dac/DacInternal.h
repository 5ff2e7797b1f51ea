#pragma once
// Helpers shared by the data-access layer's own units.
#include <QByteArrayView>
#include <QString>

class QSqlError;

namespace dac {
// The server's message of an error, else the driver's.
QString ErrorText(const QSqlError &error);
}

#include "platform/dac/DacFieldTypes.h"
#include "platform/dac/UniConnection.h"

class QSqlField;
class QVariant;

namespace dac {

// MySQL's character set number of binary data (VARBINARY, BLOB); text of a
// binary collation has its own set, though the driver flags it binary too.
constexpr int kMysqlBinaryCharset = 63;

// MySQL text that the driver handed over as bytes (a binary collation), as
// text in the connection's character set (utf8mb4); a leading byte-order
// mark stays part of it.
QString MysqlText(QByteArrayView bytes);

struct TColumnType {
    TFieldType type = ftUnknown;
    int size = 0;
    int native = 0;
    QString nativeName;
};

// The field type of result column `column` from the driver's native type
// information: PostgreSQL oid, MySQL type code with its character set, ODBC
// SQL type, SQLite declared type (read from the statement handle).
// `wide`: text kinds become their wide variants (option "UseUnicode").
TColumnType DescribeColumn(TProviderKind kind, const QSqlField &field, const QVariant &statementHandle, int column,
                           bool wide);

// The field type of an ODBC result column from its SQL type, length and the
// driver's own type name ("bytea", "blob", "longtext").
TColumnType OdbcColumnType(const QSqlField &field, const QString &driverTypeName, bool wide);

// The field type of an SQLite declared type text ("varchar(30)", "BLOB", ...).
TColumnType SqliteDeclaredType(const QString &declared, bool wide);

// Why a statement that returns no rows is not run as a query that only reads
// (the database named prepared it).
QString NoRowsRefusal(const QString &database);

// The first function of a PostgreSQL plan (EXPLAIN (VERBOSE, FORMAT JSON))
// that acts on the server past a read-only transaction: writes server files,
// ends or signals sessions, keeps replication slots, reloads the settings...
// Empty when the plan calls none of them.
QString PgServerReachingCall(const QByteArray &planJson);
}
