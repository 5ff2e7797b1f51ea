/*
 * Describes SQLite's side of table creation for the shared creator: the dialect helper it builds,
 * the column types offered with NVARCHAR(255) as the default, which of them are large objects, and
 * the clauses for defaults and auto-increment keys.
 */
#include "db/adapters/sqlite/USqliteTableCreator.h"

#include "db/adapters/sqlite/USqliteDBHelper.h"
#include "platform/URttiUtil.h"

void TSqliteTableCreator::CreateDBHelper()
{
    m_dbHelper = std::make_unique<TSqliteDBHelper>();
}

QString TSqliteTableCreator::GetDefaultClause() const
{
    return QStringLiteral(" DEFAULT ") + QuotedDefault() + QLatin1Char(' ');
}

QString TSqliteTableCreator::GetAutoIncrementClause() const
{
    // SQLite accepts AUTOINCREMENT only on an INTEGER PRIMARY KEY column, so the clause declares
    // the primary key as well.
    return QStringLiteral(" PRIMARY KEY AUTOINCREMENT");
}

void TSqliteTableCreator::FillFieldTypes()
{
    m_fieldTypes = {QStringLiteral("NVARCHAR(255)"), QStringLiteral("VARCHAR(255)"), QStringLiteral("NCHAR(255)"),
                    QStringLiteral("CHAR(255)"),     QStringLiteral("DATE"),         QStringLiteral("DATETIME"),
                    QStringLiteral("NUMERIC"),       QStringLiteral("INTEGER"),      QStringLiteral("BOOLEAN"),
                    QStringLiteral("REAL"),          QStringLiteral("TEXT"),         QStringLiteral("NTEXT"),
                    QStringLiteral("BLOB"),          QStringLiteral("CLOB")};
    m_defaultFieldType = QStringLiteral("NVARCHAR(255)");
}

void TSqliteTableCreator::FillLobTypes()
{
    m_lobTypes = {QStringLiteral("BLOB"), QStringLiteral("CLOB"), QStringLiteral("TEXT"), QStringLiteral("NTEXT")};
}

// SQLite index names are unique across the whole database, not per table.
bool TSqliteTableCreator::IsIndexNamePerTable() const
{
    return false;
}
bool TSqliteTableCreator::SupportsAutoIncrement() const
{
    return true;
}

QV_REGISTER_CLASS(USqliteTableCreator, TSqliteTableCreator)
