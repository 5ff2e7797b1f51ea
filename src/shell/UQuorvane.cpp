/*
 * Makes the program's application object and supplies the multi-proxy database and LOB factories
 * and its own command-line processor. Logon calls a dialog function kept in a function-local
 * static. The user interface must install that function with SetLogonDialog before Logon runs; a
 * build that never installs one raises instead.
 */
#include "shell/UQuorvane.h"
#include "db/UDBObjectFactory.h"
#include "lob/UMultipleProxyLobObjectFactory.h"
#include "lob/UQuorvaneCmdLineProcessor.h"

namespace {
std::function<bool(TVarnell &)> &logonDialog()
{
    static std::function<bool(TVarnell &)> dialog;
    return dialog;
}
}

void TQuorvane::SetLogonDialog(std::function<bool(TVarnell &)> dialog)
{
    logonDialog() = std::move(dialog);
}

TVarnell *TQuorvane::Instance()
{
    if (!AppInstance)
        Construct<TQuorvane>();
    return VarnellInstance();
}

TDBObjectFactory *TQuorvane::CreateDBObjectFactory()
{
    return new TMultipleProxyDBObjectFactory();
}

TLobObjectFactory *TQuorvane::CreateLobObjectFactory()
{
    return new TMultipleProxyLobObjectFactory();
}

TCmdLineProcessor *TQuorvane::CreateCmdLineProcessor()
{
    return new TQuorvaneCmdLineProcessor();
}

bool TQuorvane::Logon()
{
    if (!logonDialog())
        throw Exception(QStringLiteral("The logon dialog is not available in this build."));
    return logonDialog()(*this);
}
