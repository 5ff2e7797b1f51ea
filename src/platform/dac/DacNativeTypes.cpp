// Field types from each driver's own type information. Qt's own metatypes
// cannot tell TEXT from VARCHAR or BLOB from VARBINARY, so the native ids
// decide.
#include "platform/dac/DacInternal.h"

#include <QMetaType>
#include <QSqlField>
#include <QVariant>

#include <mysql.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

namespace dac {

namespace {

// Each describer calls this last, so the choice between narrow and wide text is made in one place.
// Non-text types, binaries included, come back unchanged, so it can be applied to any result.
TFieldType widen(TFieldType t, bool wide)
{
    if (!wide)
        return t;
    switch (t) {
    case ftString: return ftWideString;
    case ftFixedChar: return ftFixedWideChar;
    case ftMemo: return ftWideMemo;
    default: return t;
    }
}

// This is the fallback from Qt's value type alone, for when native information is missing or
// unmatched. 16- and 32-bit integers become ftInteger, and 64-bit and long ones become ftLargeint.
// A QByteArray cannot be told apart as BLOB or VARBINARY, so it becomes ftBlob. A type with no
// case gives ftUnknown, which callers turn into ftString.
TFieldType fromMetaType(int typeId)
{
    switch (typeId) {
    case QMetaType::Bool: return ftBoolean;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort: return ftInteger;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong: return ftLargeint;
    case QMetaType::Double:
    case QMetaType::Float: return ftFloat;
    case QMetaType::QDate: return ftDate;
    case QMetaType::QTime: return ftTime;
    case QMetaType::QDateTime: return ftDateTime;
    case QMetaType::QByteArray: return ftBlob;
    case QMetaType::QString: return ftString;
    default: return ftUnknown;
    }
}

TColumnType postgresType(const QSqlField &field, bool wide)
{
    TColumnType c;
    c.native = field.typeID();
    // A length the driver does not know (zero or negative) is kept as 0.
    c.size = field.length() > 0 ? field.length() : 0;
    struct Entry {
        int oid;
        TFieldType type;
        const char *name;
    };
    // The table is keyed by the type oid the driver reports as typeID(), and its name is recorded
    // as nativeName. Text-like oids map to ftMemo and character ones to ftString or ftFixedChar,
    // so widen treats them alike.
    static const Entry entries[] = {
        {16, ftBoolean, "bool"},
        {17, ftBlob, "bytea"},
        {18, ftFixedChar, "char"},
        {19, ftString, "name"},
        {20, ftLargeint, "int8"},
        {21, ftSmallint, "int2"},
        {23, ftInteger, "int4"},
        {25, ftMemo, "text"},
        {26, ftLargeint, "oid"},
        {114, ftMemo, "json"},
        {142, ftMemo, "xml"},
        {700, ftFloat, "float4"},
        {701, ftFloat, "float8"},
        {790, ftCurrency, "money"},
        {1042, ftFixedChar, "bpchar"},
        {1043, ftString, "varchar"},
        {1082, ftDate, "date"},
        {1083, ftTime, "time"},
        {1114, ftDateTime, "timestamp"},
        {1184, ftDateTime, "timestamptz"},
        {1186, ftString, "interval"},
        {1266, ftTime, "timetz"},
        {1700, ftBCD, "numeric"},
        {2950, ftGuid, "uuid"},
        {3802, ftMemo, "jsonb"},
        {869, ftString, "inet"},
        {650, ftString, "cidr"},
        {1560, ftString, "bit"},
        {1562, ftString, "varbit"},
        {705, ftMemo, "unknown"},
    };
    // The table is searched linearly and the first matching oid wins. For example, oid 1043 gives
    // ftString named varchar, or ftWideString when wide is set.
    for (const Entry &e : entries)
        if (e.oid == c.native) {
            c.type = widen(e.type, wide);
            c.nativeName = QString::fromLatin1(e.name);
            return c;
        }
    // Arrays, enums, domains and other types arrive as text.
    c.type = widen(field.metaType().id() == QMetaType::QByteArray ? ftBlob : ftMemo, wide);
    // An unmatched oid leaves nativeName empty. Only a value Qt holds as bytes becomes ftBlob; any
    // other becomes ftMemo.
    return c;
}

// The column's character set from the driver's result metadata: 63 is the
// binary set of VARBINARY and BLOB columns; -1 when the handle tells nothing.
int mysqlCharset(const QVariant &handle, int column)
{
    // With no handle the result is -1, and the caller then falls back on the driver's binary flag.
    if (!handle.isValid())
        return -1;
    const char *name = handle.typeName();
    MYSQL_RES *meta = nullptr;
    bool own = false;
    // The variant's type name may carry either the typedef or the struct spelling, so both are
    // compared before the pointer inside is read.
    if (qstrcmp(name, "MYSQL_RES*") == 0 || qstrcmp(name, "st_mysql_res*") == 0) {
        meta = *static_cast<MYSQL_RES *const *>(handle.constData());
    } else if (qstrcmp(name, "MYSQL_STMT*") == 0 || qstrcmp(name, "st_mysql_stmt*") == 0) {
        // For a prepared statement, the metadata comes from mysql_stmt_result_metadata, which
        // allocates a result set that this function then owns. A result set taken straight from
        // the handle stays the driver's.
        if (MYSQL_STMT *stmt = *static_cast<MYSQL_STMT *const *>(handle.constData())) {
            meta = mysql_stmt_result_metadata(stmt);
            own = true;
        }
    }
    int charset = -1;
    // A negative or out-of-range column leaves -1 instead of reading past the field list.
    if (meta && column >= 0 && unsigned(column) < mysql_num_fields(meta))
        charset = int(mysql_fetch_field_direct(meta, unsigned(column))->charsetnr);
    // This frees only the metadata allocated above; a result set taken from the handle is left to
    // the driver.
    if (own && meta)
        mysql_free_result(meta);
    return charset;
}

// The binary flag is also set on text of a binary collation (utf8mb4_bin):
// the character set tells the binary types from text.
TColumnType mysqlType(const QSqlField &field, const QVariant &handle, int column, bool wide)
{
    TColumnType c;
    c.native = field.typeID();
    c.size = field.length() > 0 ? field.length() : 0;
    const int charset = mysqlCharset(handle, column);
    // When the character set is known, it decides what counts as binary. For example, a VARCHAR of
    // a binary collation reports a set other than 63 and stays ftString, even though the driver
    // flags it binary. With no set known, a value Qt holds as a QByteArray counts as binary.
    const bool binary = charset >= 0 ? charset == kMysqlBinaryCharset : field.metaType().id() == QMetaType::QByteArray;
    // The cases are the MySQL client library's field type codes, each named by nativeName. Only
    // the string and BLOB families consult the binary test.
    switch (c.native) {
    case 0:
    case 246:
        c.type = ftBCD;
        c.nativeName = QStringLiteral("DECIMAL");
        break;
    case 1:
        c.type = ftSmallint;
        c.nativeName = QStringLiteral("TINYINT");
        break;
    case 2:
        c.type = ftSmallint;
        c.nativeName = QStringLiteral("SMALLINT");
        break;
    case 3:
        c.type = ftInteger;
        c.nativeName = QStringLiteral("INT");
        break;
    case 9:
        c.type = ftInteger;
        c.nativeName = QStringLiteral("MEDIUMINT");
        break;
    case 8:
        c.type = ftLargeint;
        c.nativeName = QStringLiteral("BIGINT");
        break;
    case 4:
        c.type = ftFloat;
        c.nativeName = QStringLiteral("FLOAT");
        break;
    case 5:
        c.type = ftFloat;
        c.nativeName = QStringLiteral("DOUBLE");
        break;
    case 7:
        c.type = ftDateTime;
        c.nativeName = QStringLiteral("TIMESTAMP");
        break;
    case 12:
        c.type = ftDateTime;
        c.nativeName = QStringLiteral("DATETIME");
        break;
    case 10:
    case 14:
        c.type = ftDate;
        c.nativeName = QStringLiteral("DATE");
        break;
    case 11:
        c.type = ftTime;
        c.nativeName = QStringLiteral("TIME");
        break;
    case 13:
        c.type = ftSmallint;
        c.nativeName = QStringLiteral("YEAR");
        break;
    case 16:
        c.type = ftLargeint;
        c.nativeName = QStringLiteral("BIT");
        break;
    case 245:
        c.type = ftMemo;
        c.nativeName = QStringLiteral("JSON");
        break;
    case 247:
        c.type = ftString;
        c.nativeName = QStringLiteral("ENUM");
        break;
    case 248:
        c.type = ftString;
        c.nativeName = QStringLiteral("SET");
        break;
    case 249:
    case 250:
    case 251:
    case 252: // the BLOB and TEXT families share their type codes
        c.type = binary ? ftBlob : ftMemo;
        c.nativeName = binary ? QStringLiteral("BLOB") : QStringLiteral("TEXT");
        break;
    case 15:
    case 253:
        c.type = binary ? ftVarBytes : ftString;
        c.nativeName = binary ? QStringLiteral("VARBINARY") : QStringLiteral("VARCHAR");
        break;
    case 254:
        c.type = binary ? ftBytes : ftFixedChar;
        c.nativeName = binary ? QStringLiteral("BINARY") : QStringLiteral("CHAR");
        break;
    case 255:
        c.type = ftBlob;
        c.nativeName = QStringLiteral("GEOMETRY");
        break;
    // A code with no case still uses the binary test, giving ftBlob or ftString with an empty
    // nativeName.
    default: c.type = binary ? ftBlob : ftString; break;
    }
    c.type = widen(c.type, wide);
    return c;
}

// The driver's own type name of a result column ("bytea", "blob", "text").
QString odbcTypeName(const QVariant &statementHandle, int column)
{
    // The handle is read as a raw SQLHSTMT, so any variant that does not hold exactly a pointer is
    // refused with an empty name.
    if (!statementHandle.isValid() || statementHandle.metaType().sizeOf() != int(sizeof(void *)))
        return QString();
    SQLHSTMT stmt = *static_cast<SQLHSTMT const *>(statementHandle.constData());
    if (!stmt)
        return QString();
    // The byte length passed leaves one SQLWCHAR unused, and the buffer starts zeroed, so even a
    // name cut short still ends in a terminator for fromUtf16.
    SQLWCHAR buffer[128] = {0};
    SQLSMALLINT length = 0;
    // ODBC numbers columns from 1, hence column + 1. On failure the name is empty, and the SQL
    // type alone decides.
    if (!SQL_SUCCEEDED(SQLColAttributeW(stmt, SQLUSMALLINT(column + 1), SQL_DESC_TYPE_NAME, buffer,
                                        sizeof(buffer) - sizeof(SQLWCHAR), &length, nullptr)))
        return QString();
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer)).trimmed();
}

} // namespace

TColumnType OdbcColumnType(const QSqlField &field, const QString &driverTypeName, bool wide)
{
    TColumnType c;
    c.native = field.typeID();
    const int length = field.length();
    c.size = length > 0 ? length : 0;
    // The name is lower-cased once so the checks below match however the driver spells it.
    const QString typeName = driverTypeName.toLower();
    // Unlimited (max) character and binary types come as their short kinds
    // with no length or a huge one.
    const bool unlimited = length <= 0 || length > 8000;
    // For example, SQL_VARCHAR with length 0 or 9000 becomes ftMemo, and with length 50 it becomes
    // ftString; SQL_VARBINARY chooses between ftBlob and ftVarBytes the same way. SQL_CHAR,
    // SQL_WCHAR and SQL_BINARY keep their fixed kinds whatever the length.
    switch (c.native) {
    case SQL_CHAR:
        c.type = ftFixedChar;
        c.nativeName = QStringLiteral("CHAR");
        break;
    case SQL_VARCHAR:
        c.type = unlimited ? ftMemo : ftString;
        c.nativeName = QStringLiteral("VARCHAR");
        break;
    case SQL_LONGVARCHAR:
        c.type = ftMemo;
        c.nativeName = QStringLiteral("LONGVARCHAR");
        break;
    // The wide ODBC kinds map to narrow field types here; only the wide argument widens them, at
    // the end.
    case SQL_WCHAR:
        c.type = ftFixedChar;
        c.nativeName = QStringLiteral("WCHAR");
        break;
    case SQL_WVARCHAR:
        c.type = unlimited ? ftMemo : ftString;
        c.nativeName = QStringLiteral("WVARCHAR");
        break;
    case SQL_WLONGVARCHAR:
        c.type = ftMemo;
        c.nativeName = QStringLiteral("WLONGVARCHAR");
        break;
    case SQL_BINARY:
        c.type = ftBytes;
        c.nativeName = QStringLiteral("BINARY");
        break;
    case SQL_VARBINARY:
        c.type = unlimited ? ftBlob : ftVarBytes;
        c.nativeName = QStringLiteral("VARBINARY");
        break;
    case SQL_LONGVARBINARY:
        c.type = ftBlob;
        c.nativeName = QStringLiteral("LONGVARBINARY");
        break;
    case SQL_BIT:
        c.type = ftBoolean;
        c.nativeName = QStringLiteral("BIT");
        break;
    case SQL_TINYINT:
        c.type = ftSmallint;
        c.nativeName = QStringLiteral("TINYINT");
        break;
    case SQL_SMALLINT:
        c.type = ftSmallint;
        c.nativeName = QStringLiteral("SMALLINT");
        break;
    case SQL_INTEGER:
        c.type = ftInteger;
        c.nativeName = QStringLiteral("INTEGER");
        break;
    case SQL_BIGINT:
        c.type = ftLargeint;
        c.nativeName = QStringLiteral("BIGINT");
        break;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
        c.type = ftFloat;
        c.nativeName = QStringLiteral("DOUBLE");
        break;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
        c.type = ftBCD;
        c.nativeName = QStringLiteral("NUMERIC");
        break;
    case SQL_TYPE_DATE:
    case SQL_DATE:
        c.type = ftDate;
        c.nativeName = QStringLiteral("DATE");
        break;
    case SQL_TYPE_TIME:
    case SQL_TIME:
        c.type = ftTime;
        c.nativeName = QStringLiteral("TIME");
        break;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
        c.type = ftDateTime;
        c.nativeName = QStringLiteral("TIMESTAMP");
        break;
    case SQL_GUID:
        c.type = ftGuid;
        c.nativeName = QStringLiteral("GUID");
        break;
    // SQL types with no case fall back on Qt's value type, and on ftString when even that is
    // unknown.
    default: {
        const TFieldType t = fromMetaType(field.metaType().id());
        c.type = t == ftUnknown ? ftString : t;
        break;
    }
    }
    // Some drivers report large-object columns as short kinds (SQLite's blob
    // as BINARY(255)); the type name tells.
    if (!typeName.isEmpty()) {
        // A driver name, when present, replaces the generic ODBC name and can promote a short kind
        // to a large object. For example, SQL_BINARY of length 255 named blob becomes ftBlob, and
        // SQL_VARCHAR of length 100 named longtext becomes ftMemo. The override only ever yields
        // ftBlob or ftMemo, so it never demotes a large object.
        c.nativeName = typeName;
        const bool binaryKind = c.type == ftBytes || c.type == ftVarBytes || c.type == ftBlob;
        const bool textKind = c.type == ftString || c.type == ftFixedChar || c.type == ftMemo;
        if (binaryKind
            && (typeName.contains(u"blob") || typeName == u"bytea" || typeName == u"image"
                || typeName.startsWith(u"long")))
            c.type = ftBlob;
        else if (textKind
                 && (typeName.contains(u"text") || typeName.contains(u"clob") || typeName == u"memo"
                     || typeName == u"ntext" || typeName.startsWith(u"long")))
            c.type = ftMemo;
    }
    // Widening comes after the name override, so a promoted ftMemo still becomes ftWideMemo.
    c.type = widen(c.type, wide);
    return c;
}

TColumnType SqliteDeclaredType(const QString &declared, bool wide)
{
    TColumnType c;
    // The declared text is kept, trimmed, as nativeName, and matching works on an upper-cased
    // copy. c.native stays 0.
    c.nativeName = declared.trimmed();
    QString base = c.nativeName.toUpper();
    const qsizetype paren = base.indexOf(u'(');
    if (paren >= 0) {
        // Only the first number inside the parentheses becomes the size: DECIMAL(10,2) gives 10
        // and varchar(30) gives 30, while text that is not a number gives 0.
        const QString inner = base.mid(paren + 1, base.indexOf(u')', paren) - paren - 1);
        c.size = inner.section(u',', 0, 0).trimmed().toInt();
        base = base.left(paren).trimmed();
    }
    if (base.isEmpty()) {
        c.type = ftBlob; // no declared type: any value, kept as stored
        return c;
    }
    auto has = [&base](const char *part) { return base.contains(QLatin1String(part)); };
    // Order matters here. Exact names are tested before substrings, so INTEGER and BIGINT reach
    // ftLargeint before the INT test, which then catches MEDIUMINT as ftInteger. CHAR, NCHAR and
    // CHARACTER stay fixed before the CHAR substring sends VARCHAR to ftString. BINARY or
    // VARBINARY without a size becomes ftBlob. DATE and TIME match only exactly.
    if (base == u"BOOLEAN" || base == u"BOOL" || base == u"BIT" || base == u"LOGICAL")
        c.type = ftBoolean;
    else if (base == u"BIGINT" || base == u"INT8" || base == u"INTEGER" || base == u"UNSIGNED BIG INT")
        c.type = ftLargeint;
    else if (base == u"SMALLINT" || base == u"TINYINT" || base == u"INT2")
        c.type = ftSmallint;
    else if (has("INT"))
        c.type = ftInteger;
    else if (has("BLOB") || base == u"IMAGE" || base == u"GRAPHIC" || base == u"BYTEA" || base == u"LONGVARBINARY"
             || base == u"GENERAL") // DBF general (OLE) fields hold binary memos
        c.type = ftBlob;
    else if (base == u"VARBINARY" || base == u"BINARY")
        c.type = c.size > 0 ? (base == u"BINARY" ? ftBytes : ftVarBytes) : ftBlob;
    else if (has("CLOB") || has("TEXT") || base == u"MEMO" || base == u"JSON" || base == u"XML")
        c.type = widen(ftMemo, wide);
    else if (base == u"CHAR" || base == u"NCHAR" || base == u"CHARACTER")
        c.type = widen(ftFixedChar, wide);
    else if (has("CHAR") || base == u"STRING" || base == u"GUID" || base == u"UUID")
        c.type = widen(ftString, wide);
    else if (has("REAL") || has("FLOA") || has("DOUB"))
        c.type = ftFloat;
    else if (has("DEC") || has("NUMERIC") || base == u"NUMBER")
        c.type = ftBCD;
    else if (has("MONEY") || has("CURRENCY"))
        c.type = ftCurrency;
    else if (has("DATETIME") || has("TIMESTAMP"))
        c.type = ftDateTime;
    else if (base == u"DATE")
        c.type = ftDate;
    else if (base == u"TIME")
        c.type = ftTime;
    else
        c.type = widen(ftString, wide);
    // Unrecognised names end as text. For example, a declared varchar(30) with wide set gives
    // ftWideString, size 30, and nativeName varchar(30).
    return c;
}

TColumnType DescribeColumn(TProviderKind kind, const QSqlField &field, const QVariant &statementHandle, int column,
                           bool wide)
{
    // Each provider reads its own native information. The ODBC-backed kinds (ODBC, SQLServer,
    // Access) share the ODBC mapping together with the driver's type name, and DBF goes through
    // the SQLite path.
    switch (kind) {
    case TProviderKind::PostgreSQL: return postgresType(field, wide);
    case TProviderKind::MySQL: return mysqlType(field, statementHandle, column, wide);
    case TProviderKind::ODBC:
    case TProviderKind::SQLServer:
    case TProviderKind::Access: return OdbcColumnType(field, odbcTypeName(statementHandle, column), wide);
    case TProviderKind::SQLite:
    case TProviderKind::DBF: {
        sqlite3_stmt *stmt = nullptr;
        // The statement handle is used only when the variant holds a sqlite3_stmt pointer; any
        // other handle leaves stmt null.
        if (statementHandle.isValid() && qstrcmp(statementHandle.typeName(), "sqlite3_stmt*") == 0)
            stmt = *static_cast<sqlite3_stmt *const *>(statementHandle.constData());
        // sqlite3_column_decltype gives null for a column that is an expression instead of a table
        // column. The value's Qt type then decides instead, with no size or native code.
        const char *declared = stmt ? sqlite3_column_decltype(stmt, column) : nullptr;
        if (declared)
            return SqliteDeclaredType(QString::fromUtf8(declared), wide);
        // An expression: its value decides.
        TColumnType c;
        const TFieldType t = fromMetaType(field.metaType().id());
        c.type = widen(t == ftUnknown ? ftString : t, wide);
        return c;
    }
    // Other providers get only Qt's value type, plus the driver's type id and length.
    default: {
        TColumnType c;
        c.native = field.typeID();
        c.size = field.length() > 0 ? field.length() : 0;
        const TFieldType t = fromMetaType(field.metaType().id());
        c.type = widen(t == ftUnknown ? ftString : t, wide);
        return c;
    }
    }
}

} // namespace dac
