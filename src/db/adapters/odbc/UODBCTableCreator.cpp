#include "db/adapters/odbc/UODBCTableCreator.h"

#include "platform/URttiUtil.h"
#include "db/adapters/odbc/UODBCDBHelper.h"

void TODBCTableCreator::CreateDBHelper() { m_dbHelper = std::make_unique<TODBCDBHelper>(); }

QString TODBCTableCreator::GetDefaultClause() const
{
    const QString &type = FieldInfo().FieldType;
    if (type == QLatin1String("boolean") || type == QLatin1String("bit"))
        return QStringLiteral(" DEFAULT ") +
               UnquotedDefault({QStringLiteral("TRUE"), QStringLiteral("FALSE"), QStringLiteral("NULL")}) +
               QLatin1Char(' ');
    return QStringLiteral(" DEFAULT ") + QuotedDefault() + QLatin1Char(' ');
}

QString TODBCTableCreator::GetAutoIncrementClause() const
{
    return QString();
}

void TODBCTableCreator::FillFieldTypes()
{
    m_fieldTypes = {QStringLiteral("bigint"), QStringLiteral("binary(50)"), QStringLiteral("bit"), QStringLiteral("blob"), QStringLiteral("bool"), QStringLiteral("boolean"), QStringLiteral("char(255)"), QStringLiteral("date"), QStringLiteral("datetime"), QStringLiteral("decimal(18, 2)"), QStringLiteral("double"), QStringLiteral("enum"), QStringLiteral("float"), QStringLiteral("int"), QStringLiteral("longblob"), QStringLiteral("longtext"), QStringLiteral("mediumblob"), QStringLiteral("mediumint"), QStringLiteral("mediumtext"), QStringLiteral("numeric(18, 2)"), QStringLiteral("real"), QStringLiteral("set"), QStringLiteral("smallint"), QStringLiteral("text"), QStringLiteral("time"), QStringLiteral("timestamp"), QStringLiteral("tinyblob"), QStringLiteral("tinyint"), QStringLiteral("tinytext"), QStringLiteral("varbinary(50)"), QStringLiteral("varchar(255)"), QStringLiteral("year")};
    m_defaultFieldType = QStringLiteral("varchar(255)");
}

void TODBCTableCreator::FillLobTypes() { m_lobTypes = {QStringLiteral("binary"), QStringLiteral("blob"), QStringLiteral("tinyblob"), QStringLiteral("mediumblob"), QStringLiteral("longblob"), QStringLiteral("text"), QStringLiteral("tinytext"), QStringLiteral("mediumtext"), QStringLiteral("longtext"), QStringLiteral("varbinary")}; }


QV_REGISTER_CLASS(UODBCTableCreator, TODBCTableCreator)
