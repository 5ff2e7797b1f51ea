/*
 * Supplies the PostgreSQL answers to TTableCreator: a PostgreSQL helper for quoting, the column
 * types offered with varchar(255) as default, the large-object types, DEFAULT clauses and name
 * rules. Names are made lowercase and field names are limited to 63 characters; the table-name
 * limit is left to the base class. No auto-increment clause is written, and SupportsAutoIncrement
 * reports false.
 */
#include "db/adapters/postgres/UPostgresTableCreator.h"

#include "db/adapters/postgres/UPostgresDBHelper.h"
#include "platform/URttiUtil.h"

void TPostgresTableCreator::CreateDBHelper()
{
    m_dbHelper = std::make_unique<TPostgresDBHelper>();
}

QString TPostgresTableCreator::GetDefaultClause() const
{
    const QString &type = FieldInfo().FieldType;
    // Any timestamp type and an exact "date" default to now(); every other type, numbers included,
    // gets the quoted default text from QuotedDefault.
    if (type.contains(QLatin1String("timestamp")) || type == QLatin1String("date"))
        return QStringLiteral(" DEFAULT now() ");
    return QStringLiteral(" DEFAULT ") + QuotedDefault() + QLatin1Char(' ');
}

QString TPostgresTableCreator::GetAutoIncrementClause() const
{
    return QString();
}

void TPostgresTableCreator::FillFieldTypes()
{
    // The list holds "bit(n)" and "bit varying(n)" with the letter n as written, and the same "bit
    // varying(n)" text is matched in FillLobTypes.
    m_fieldTypes = {QStringLiteral("smallint"),
                    QStringLiteral("integer"),
                    QStringLiteral("bigint"),
                    QStringLiteral("decimal"),
                    QStringLiteral("numeric"),
                    QStringLiteral("real"),
                    QStringLiteral("double precision"),
                    QStringLiteral("serial"),
                    QStringLiteral("bigserial"),
                    QStringLiteral("varchar(255)"),
                    QStringLiteral("char(255)"),
                    QStringLiteral("text"),
                    QStringLiteral("timestamp"),
                    QStringLiteral("interval"),
                    QStringLiteral("date"),
                    QStringLiteral("time"),
                    QStringLiteral("boolean"),
                    QStringLiteral("bit(n)"),
                    QStringLiteral("bit varying(n)"),
                    QStringLiteral("bytea"),
                    QStringLiteral("xml"),
                    QStringLiteral("point"),
                    QStringLiteral("line"),
                    QStringLiteral("lseg"),
                    QStringLiteral("box"),
                    QStringLiteral("path"),
                    QStringLiteral("polygon"),
                    QStringLiteral("circle"),
                    QStringLiteral("cidr"),
                    QStringLiteral("inet"),
                    QStringLiteral("macaddr")};
    m_defaultFieldType = QStringLiteral("varchar(255)");
}

void TPostgresTableCreator::FillLobTypes()
{
    // text, bytea and bit varying(n) count as large objects; all three appear in the
    // FillFieldTypes list.
    m_lobTypes = {QStringLiteral("text"), QStringLiteral("bytea"), QStringLiteral("bit varying(n)")};
}

bool TPostgresTableCreator::IsIndexNamePerTable() const
{
    return false;
}
int TPostgresTableCreator::GetMaxFieldNameLength() const
{
    return 63;
}
QString TPostgresTableCreator::ConvertNameCase(const QString &name) const
{
    return AsciiLower(name);
}
bool TPostgresTableCreator::SupportsAutoIncrement() const
{
    return false;
}

QV_REGISTER_CLASS(UPostgresTableCreator, TPostgresTableCreator)
