/*
 * Describes the DBF table dialect to the generic table creator: its SQL helper, column types,
 * large-object types and name limit. DEFAULT, auto-increment, NOT NULL and index support are all
 * turned off.
 */
#include "db/adapters/dbf/UDBFTableCreator.h"

#include "db/adapters/dbf/UDBFDBHelper.h"
#include "platform/URttiUtil.h"

void TDBFTableCreator::CreateDBHelper()
{
    m_dbHelper = std::make_unique<TDBFDBHelper>();
}

QString TDBFTableCreator::GetDefaultClause() const
{
    // Empty because SupportsDefaultValue is false; the auto-increment clause below is empty for
    // the same reason.
    return QString();
}

QString TDBFTableCreator::GetAutoIncrementClause() const
{
    return QString();
}

void TDBFTableCreator::FillFieldTypes()
{
    m_fieldTypes = {QStringLiteral("Varchar(254)"), QStringLiteral("Memo"),     QStringLiteral("Blob"),
                    QStringLiteral("Numeric"),      QStringLiteral("Integer"),  QStringLiteral("Double"),
                    QStringLiteral("Float"),        QStringLiteral("DateTime"), QStringLiteral("Date"),
                    QStringLiteral("Currency"),     QStringLiteral("Logical"),  QStringLiteral("General")};
    // The default type is one of the offered types, the 254-character text column.
    m_defaultFieldType = QStringLiteral("Varchar(254)");
}

void TDBFTableCreator::FillLobTypes()
{
    // Memo and General are the types treated as large objects.
    m_lobTypes = {QStringLiteral("General"), QStringLiteral("Memo")};
}

int TDBFTableCreator::GetMaxFieldNameLength() const
{
    // DBF field names are at most 10 characters long.
    return 10;
}
bool TDBFTableCreator::SupportsDefaultValue() const
{
    return false;
}
bool TDBFTableCreator::SupportsNotNull() const
{
    return false;
}
// The DBF engine keeps no index files: the dialog offers no indexes (an
// index statement the engine is handed anyway is refused with its message).
bool TDBFTableCreator::SupportsIndexes() const
{
    return false;
}

QV_REGISTER_CLASS(UDBFTableCreator, TDBFTableCreator)
