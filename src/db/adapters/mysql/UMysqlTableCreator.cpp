/*
 * Supplies the MySQL details the base table creator asks for: a MySQL DBHelper, the offered column
 * types with varchar(255) as default, the large-object types, per-type DEFAULT clauses,
 * AUTO_INCREMENT and a utf8mb4 table suffix. Both type lists are function-local statics, built on
 * first use and also handed out to the ODBC creator. Names are lowercased and limited to 64
 * characters.
 */
#include "db/adapters/mysql/UMysqlTableCreator.h"

#include "db/adapters/mysql/UMysqlDBHelper.h"
#include "platform/URttiUtil.h"

void TMysqlTableCreator::CreateDBHelper()
{
    m_dbHelper = std::make_unique<TMysqlDBHelper>();
}

// The clause depends on the column's type: time types get a server function, boolean and bit get
// an unquoted value, and every other type gets a quoted literal. Each result has a space on both
// sides, so it can sit between other column clauses.
QString TMysqlTableCreator::GetDefaultClause() const
{
    const QString &type = FieldInfo().FieldType;
    if (type == QLatin1String("timestamp"))
        return QStringLiteral(" DEFAULT CURRENT_TIMESTAMP ");
    // For date and datetime the clause is NOW(), whatever DefaultValue holds.
    if (type == QLatin1String("date") || type == QLatin1String("datetime"))
        return QStringLiteral(" DEFAULT NOW() ");
    // Besides TRUE, FALSE and NULL, the last entry has the shape of a pattern for bit literals
    // such as b'101'.
    if (type == QLatin1String("boolean") || type == QLatin1String("bit"))
        return QStringLiteral(" DEFAULT ")
            + UnquotedDefault({QStringLiteral("TRUE"), QStringLiteral("FALSE"), QStringLiteral("NULL"),
                               QStringLiteral("^b'[01]+'$")})
            + QLatin1Char(' ');
    return QStringLiteral(" DEFAULT ") + QuotedDefault() + QLatin1Char(' ');
}

QString TMysqlTableCreator::GetAutoIncrementClause() const
{
    return QStringLiteral(" AUTO_INCREMENT");
}

void TMysqlTableCreator::FillFieldTypes()
{
    // The default type is also one of the offered types.
    m_fieldTypes = FieldTypeList();
    m_defaultFieldType = QStringLiteral("varchar(255)");
}

void TMysqlTableCreator::FillLobTypes()
{
    m_lobTypes = LobTypeList();
}

// The list is built once, on the first call, and lives for the whole run, so callers may keep the
// returned reference.
const QStringList &TMysqlTableCreator::FieldTypeList()
{
    static const QStringList types = {QStringLiteral("bigint"),       QStringLiteral("binary(50)"),
                                      QStringLiteral("bit"),          QStringLiteral("blob"),
                                      QStringLiteral("bool"),         QStringLiteral("boolean"),
                                      QStringLiteral("char(255)"),    QStringLiteral("date"),
                                      QStringLiteral("datetime"),     QStringLiteral("decimal(18, 2)"),
                                      QStringLiteral("double"),       QStringLiteral("enum"),
                                      QStringLiteral("float"),        QStringLiteral("int"),
                                      QStringLiteral("longblob"),     QStringLiteral("longtext"),
                                      QStringLiteral("mediumblob"),   QStringLiteral("mediumint"),
                                      QStringLiteral("mediumtext"),   QStringLiteral("numeric(18, 2)"),
                                      QStringLiteral("real"),         QStringLiteral("set"),
                                      QStringLiteral("smallint"),     QStringLiteral("text"),
                                      QStringLiteral("time"),         QStringLiteral("timestamp"),
                                      QStringLiteral("tinyblob"),     QStringLiteral("tinyint"),
                                      QStringLiteral("tinytext"),     QStringLiteral("varbinary(50)"),
                                      QStringLiteral("varchar(255)"), QStringLiteral("year")};
    return types;
}

const QStringList &TMysqlTableCreator::LobTypeList()
{
    static const QStringList types = {QStringLiteral("binary"),   QStringLiteral("blob"),
                                      QStringLiteral("tinyblob"), QStringLiteral("mediumblob"),
                                      QStringLiteral("longblob"), QStringLiteral("text"),
                                      QStringLiteral("tinytext"), QStringLiteral("mediumtext"),
                                      QStringLiteral("longtext"), QStringLiteral("varbinary")};
    return types;
}

QString TMysqlTableCreator::GetTableSuffix() const
{
    // utf8mb4: MySQL's "utf8" holds only three-byte characters and would
    // refuse or mangle the rest of Unicode.
    return QStringLiteral(" default charset utf8mb4 COLLATE utf8mb4_general_ci");
}

// 64 characters is MySQL's limit for table names, and the column-name limit below is the same.
int TMysqlTableCreator::GetMaxTableNameLength() const
{
    return 64;
}
int TMysqlTableCreator::GetMaxFieldNameLength() const
{
    return 64;
}
QString TMysqlTableCreator::ConvertNameCase(const QString &name) const
{
    return AsciiLower(name);
}
bool TMysqlTableCreator::SupportsAutoIncrement() const
{
    return true;
}

// Example: the default a\'b becomes a\\'b after the backslash pass, then a\\''b after the quote
// pass, and is returned as 'a\\''b'.
QString TMysqlTableCreator::QuotedDefault() const
{
    // Quotes doubled (valid with and without backslash escapes) and
    // backslashes doubled, so the text cannot leave its literal in either mode.
    QString v = FieldInfo().DefaultValue;
    v.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    v.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

QV_REGISTER_CLASS(UMysqlTableCreator, TMysqlTableCreator)
