/*
 * Reuses the MySQL creator's column and large-object type lists for ODBC tables, with varchar(255)
 * as the default type, its own DEFAULT rules and an empty auto-increment clause.
 */
#include "db/adapters/odbc/UODBCTableCreator.h"

#include "db/adapters/mysql/UMysqlTableCreator.h"
#include "db/adapters/odbc/UODBCDBHelper.h"
#include "platform/URttiUtil.h"

void TODBCTableCreator::CreateDBHelper()
{
    m_dbHelper = std::make_unique<TODBCDBHelper>();
}

QString TODBCTableCreator::GetDefaultClause() const
{
    const QString &type = FieldInfo().FieldType;
    // Unlike the MySQL creator, bit literals are not among the unquoted values, and time types
    // take a quoted default like any other type.
    if (type == QLatin1String("boolean") || type == QLatin1String("bit"))
        return QStringLiteral(" DEFAULT ")
            + UnquotedDefault({QStringLiteral("TRUE"), QStringLiteral("FALSE"), QStringLiteral("NULL")})
            + QLatin1Char(' ');
    return QStringLiteral(" DEFAULT ") + QuotedDefault() + QLatin1Char(' ');
}

QString TODBCTableCreator::GetAutoIncrementClause() const
{
    // The clause is empty, so no identity-column syntax is added.
    return QString();
}

void TODBCTableCreator::FillFieldTypes()
{
    m_fieldTypes = TMysqlTableCreator::FieldTypeList();
    m_defaultFieldType = QStringLiteral("varchar(255)");
}

void TODBCTableCreator::FillLobTypes()
{
    m_lobTypes = TMysqlTableCreator::LobTypeList();
}

QV_REGISTER_CLASS(UODBCTableCreator, TODBCTableCreator)
