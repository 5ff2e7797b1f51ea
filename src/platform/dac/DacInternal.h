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

// A PostgreSQL session as the check of a statement's calls uses it (libpq
// or psqlODBC). Each raises EDatabaseError with the server's message.
class TPgSession {
public:
    virtual ~TPgSession() = default;
    virtual void Exec(const QString &sql) = 0;
    // set_config(name, value, false) and current_setting(name).
    virtual void Set(const QString &name, const QString &value) = 0;
    virtual QString Get(const QString &name) = 0;
};

// Why a PostgreSQL statement (one the server prepared alone, with `columns`
// columns) is not run: it calls a built-in that may act past a read-only
// transaction or runs SQL of its own (each named), or the server can not name
// its calls. Empty when it may run. The connection leaves its read-only state
// for the check as `pause` says and takes it again (raises when it cannot).
QString CheckPgCalls(TPgSession &session, const TReadOnlyPause &pause, const QString &sql, int columns);
// The refusal the check's answer gives (the setting qv.export_calls): a
// missing or unreadable answer refuses.
QString PgCallsRefusal(const QString &answer);
}
