/*
 * Supplies the Oracle answers to TTableCreator: the helper that quotes names, the column types
 * offered and the default one, which of them are large objects, the DEFAULT clause for each type
 * and the name rules. Names are made uppercase and limited to 30 characters for tables and fields.
 */
#include "db/adapters/oracle/UOracleTableCreator.h"

#include "db/adapters/oracle/UOracleDBHelper.h"
#include "platform/URttiUtil.h"

void TOracleTableCreator::CreateDBHelper()
{
    m_dbHelper = std::make_unique<TOracleDBHelper>();
}

QString TOracleTableCreator::GetDefaultClause() const
{
    const QString &type = FieldInfo().FieldType;
    // The type tests are exact and case-sensitive except the timestamp one, which catches all
    // three timestamp types; "number(1)" takes its default from NumberFlagDefault, and every other
    // type the quoted default text.
    if (type == QLatin1String("date"))
        return QStringLiteral(" DEFAULT sysdate ");
    if (type.contains(QLatin1String("timestamp")))
        return QStringLiteral(" DEFAULT CURRENT_TIMESTAMP ");
    if (type == QLatin1String("number(1)"))
        return QStringLiteral(" DEFAULT ") + NumberFlagDefault() + QLatin1Char(' ');
    return QStringLiteral(" DEFAULT ") + QuotedDefault() + QLatin1Char(' ');
}

QString TOracleTableCreator::GetAutoIncrementClause() const
{
    // Oracle columns get no auto-increment clause; the text is always empty.
    return QString();
}

void TOracleTableCreator::FillFieldTypes()
{
    m_fieldTypes = {QStringLiteral("binary_double"),
                    QStringLiteral("binary_float"),
                    QStringLiteral("blob"),
                    QStringLiteral("clob"),
                    QStringLiteral("char(255)"),
                    QStringLiteral("date"),
                    QStringLiteral("long"),
                    QStringLiteral("long raw"),
                    QStringLiteral("nclob"),
                    QStringLiteral("number"),
                    QStringLiteral("nvarchar2(255)"),
                    QStringLiteral("raw(2000)"),
                    QStringLiteral("timestamp"),
                    QStringLiteral("timestamp with local time zone"),
                    QStringLiteral("timestamp with time zone"),
                    QStringLiteral("varchar2(255)")};
    m_defaultFieldType = QStringLiteral("nvarchar2(255)");
}

void TOracleTableCreator::FillLobTypes()
{
    // Each of these five also appears in the list FillFieldTypes gives.
    m_lobTypes = {QStringLiteral("blob"), QStringLiteral("clob"), QStringLiteral("long"), QStringLiteral("long raw"),
                  QStringLiteral("nclob")};
}

bool TOracleTableCreator::IsIndexNamePerTable() const
{
    return false;
}
int TOracleTableCreator::GetMaxTableNameLength() const
{
    return 30;
}
int TOracleTableCreator::GetMaxFieldNameLength() const
{
    return 30;
}
QString TOracleTableCreator::ConvertNameCase(const QString &name) const
{
    return AsciiUpper(name);
}

QV_REGISTER_CLASS(UOracleTableCreator, TOracleTableCreator)
