/*
 * Describes the SQL Server table dialect to the generic table creator: bracket quoting through its
 * helper, the offered column types, which of them are large objects, the DEFAULT and IDENTITY
 * clauses and the name limit.
 */
#include "db/adapters/mssql/UMsSqlTableCreator.h"

#include "db/adapters/mssql/UMsSqlDBHelper.h"
#include "platform/URttiUtil.h"

void TMsSqlTableCreator::CreateDBHelper()
{
    m_dbHelper = std::make_unique<TMsSqlDBHelper>();
}

QString TMsSqlTableCreator::GetDefaultClause() const
{
    // Blanks on both sides let the clause sit between other parts of a column definition; a quoted
    // default 'x' gives " DEFAULT 'x' ".
    return QStringLiteral(" DEFAULT ") + QuotedDefault() + QLatin1Char(' ');
}

QString TMsSqlTableCreator::GetAutoIncrementClause() const
{
    // Goes with SupportsAutoIncrement below, which is true for this dialect.
    return QStringLiteral(" IDENTITY");
}

void TMsSqlTableCreator::FillFieldTypes()
{
    m_fieldTypes = {QStringLiteral("bigint"),
                    QStringLiteral("binary(50)"),
                    QStringLiteral("bit"),
                    QStringLiteral("char(255)"),
                    QStringLiteral("datetime"),
                    QStringLiteral("decimal(18, 2)"),
                    QStringLiteral("float"),
                    QStringLiteral("image"),
                    QStringLiteral("int"),
                    QStringLiteral("money"),
                    QStringLiteral("nchar(255)"),
                    QStringLiteral("ntext"),
                    QStringLiteral("numeric(18, 2)"),
                    QStringLiteral("nvarchar(255)"),
                    QStringLiteral("nvarchar(MAX)"),
                    QStringLiteral("real"),
                    QStringLiteral("smalldatetime"),
                    QStringLiteral("smallint"),
                    QStringLiteral("smallmoney"),
                    QStringLiteral("sql_variant"),
                    QStringLiteral("text"),
                    QStringLiteral("timestamp"),
                    QStringLiteral("tinyint"),
                    QStringLiteral("uniqueidentifier"),
                    QStringLiteral("varbinary(50)"),
                    QStringLiteral("varbinary(MAX)"),
                    QStringLiteral("varchar(255)"),
                    QStringLiteral("varchar(MAX)"),
                    QStringLiteral("xml")};
    // The default type is one of the offered entries.
    m_defaultFieldType = QStringLiteral("nvarchar(255)");
}

void TMsSqlTableCreator::FillLobTypes()
{
    // Holds bare type names such as "varbinary" alongside full texts such as "varchar(MAX)";
    // "varchar(255)" is not listed.
    m_lobTypes = {QStringLiteral("binary"), QStringLiteral("image"),        QStringLiteral("sql_variant"),
                  QStringLiteral("text"),   QStringLiteral("ntext"),        QStringLiteral("varbinary"),
                  QStringLiteral("xml"),    QStringLiteral("varchar(MAX)"), QStringLiteral("nvarchar(MAX)")};
}

int TMsSqlTableCreator::GetMaxFieldNameLength() const
{
    // 128 characters, the SQL Server limit on identifier length.
    return 128;
}
bool TMsSqlTableCreator::SupportsAutoIncrement() const
{
    return true;
}

QV_REGISTER_CLASS(UMsSqlTableCreator, TMsSqlTableCreator)
