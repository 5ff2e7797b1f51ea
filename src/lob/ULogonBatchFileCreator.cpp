/*
 * Shows the batch-file dialog through a single process-wide hook installed by the interactive
 * program. Before each showing, both logon options are refreshed from the factory's current logon.
 */
#include "lob/ULogonBatchFileCreator.h"

#include "db/UDBLogon.h"
#include "db/UDBLogonOption.h"
#include "db/UDBObjectFactory.h"
#include "platform/Exceptions.h"

namespace {
TLogonBatchFileCreator::TDialog &dialogHook()
{
    static TLogonBatchFileCreator::TDialog hook;
    return hook;
}
}

void TLogonBatchFileCreator::SetDialog(TDialog dialog)
{
    dialogHook() = std::move(dialog);
}

void TLogonBatchFileCreator::RenewLogonOptions()
{
    TLogonOption *option = nullptr;
    if (TDBObjectFactory *factory = DBFactory)
        if (TDBLogon *logon = factory->GetDBLogon())
            option = logon->GetLogonOption();
    SourceLogonOption = option;
    TargetLogonOption = option;
}

void TLogonBatchFileCreator::ExecuteForSessionFile(const QString &sessionFile)
{
    // With no dialog installed, the call fails before the logon options are touched.
    if (!dialogHook())
        throw Exception(QStringLiteral("The batch-file dialog is not available in this mode"));
    RenewLogonOptions();
    dialogHook()(*this, sessionFile);
}
