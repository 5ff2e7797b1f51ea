/*
 * Supplies the Access dialect to TTableCreator: its helper, the column types with Text(255) as
 * default, Memo and OLE Object as large objects, display names mapped to SQL types, 64-character
 * field names, and no DEFAULT support.
 */
#include "db/adapters/access/UAccessTableCreator.h"

#include "db/adapters/access/UAccessDBHelper.h"
#include "platform/URttiUtil.h"

void TAccessTableCreator::CreateDBHelper()
{
    m_dbHelper = std::make_unique<TAccessDBHelper>();
}

QString TAccessTableCreator::GetDefaultClause() const
{
    return QString();
}

QString TAccessTableCreator::GetAutoIncrementClause() const
{
    return QString();
}

void TAccessTableCreator::FillFieldTypes()
{
    // Of these entries only AutoNumber and OLE Object are rewritten by MapFieldType; the rest go
    // into the SQL as listed.
    m_fieldTypes = {QStringLiteral("Text(255)"),  QStringLiteral("Memo"),      QStringLiteral("Number"),
                    QStringLiteral("Integer"),    QStringLiteral("DateTime"),  QStringLiteral("Date"),
                    QStringLiteral("Time"),       QStringLiteral("TimeStamp"), QStringLiteral("Currency"),
                    QStringLiteral("AutoNumber"), QStringLiteral("YesNo"),     QStringLiteral("OLE Object")};
    m_defaultFieldType = QStringLiteral("Text(255)");
}

void TAccessTableCreator::FillLobTypes()
{
    m_lobTypes = {QStringLiteral("OLE Object"), QStringLiteral("Memo")};
}

// Only four exact names change. For example, "Yes/No" becomes YESNO and "OLE Object" becomes
// LONGBINARY, while "YesNo" or "Text(255)" pass through unchanged.
QString TAccessTableCreator::MapFieldType(const QString &listedType) const
{
    if (listedType == QLatin1String("Date/Time"))
        return QStringLiteral("DateTime");
    if (listedType == QLatin1String("AutoNumber"))
        return QStringLiteral("Counter");
    if (listedType == QLatin1String("Yes/No"))
        return QStringLiteral("YESNO");
    if (listedType == QLatin1String("OLE Object"))
        return QStringLiteral("LONGBINARY");
    return listedType;
}

int TAccessTableCreator::GetMaxFieldNameLength() const
{
    return 64;
}
// Together with the empty GetDefaultClause, no column default is written for Access.
bool TAccessTableCreator::SupportsDefaultValue() const
{
    return false;
}

QV_REGISTER_CLASS(UAccessTableCreator, TAccessTableCreator)
