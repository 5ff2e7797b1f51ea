/*
 * Builds the create-table dialog from its registered class name; Execute then hands it the
 * dictionary, the creator and the columns, shows it modally and reports its result.
 */
#include "db/UCreateTableCommand.h"

#include "db/UCreateTableDlgBase.h"
#include "platform/URttiUtil.h"

TCreateTableCommand::TCreateTableCommand()
    : m_dialog(TRttiUtil::CreateComponentAs<TCreateTableDlgBase>(QStringLiteral("UCreateTableDlg.TCreateTableDlg")))
{
}

TCreateTableCommand::~TCreateTableCommand() = default;

void TCreateTableCommand::SetTableCreator(TTableCreator *creator)
{
    m_tableCreator = creator;
    m_dialog->SetTableCreator(creator);
}

bool TCreateTableCommand::Execute()
{
    m_dialog->SetDBDictionary(m_dictionary);
    m_dialog->SetTableName(QString());
    // The dialog reads m_columns through this pointer, so edits made through Columns() before
    // Execute reach LoadFieldList.
    m_dialog->SetFieldList(&m_columns);
    m_dialog->LoadFieldList();
    m_dialog->ExecuteModal();
    return m_dialog->Created();
}

QString TCreateTableCommand::GetTableName() const
{
    return m_dialog->GetTableName();
}
