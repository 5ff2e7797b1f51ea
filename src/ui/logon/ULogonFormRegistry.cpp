/*
 * Registers each logon form class with TRttiUtil under a qualified name made of its header's base
 * name, a dot and the class name, so code that holds only that name can create the form. Names are
 * resolved by exact string, so RegisterLogonForms has to run before any form is looked up this
 * way.
 */
#include "ui/logon/ULogonFormRegistry.h"

#include "platform/URttiUtil.h"
#include "ui/logon/UAccessLogonForm.h"
#include "ui/logon/UDB2LogonForm.h"
#include "ui/logon/UDBFLogonForm.h"
#include "ui/logon/UMsSqlLogonForm.h"
#include "ui/logon/UMysqlLogonForm.h"
#include "ui/logon/UODBCLogonForm.h"
#include "ui/logon/UOracleLogonForm.h"
#include "ui/logon/UPostgresLogonForm.h"
#include "ui/logon/USqliteLogonForm.h"

void RegisterLogonForms()
{
    // Explicit: the forms live in a static library, whose static
    // initialisers would not be linked in unless something names them.
    TRttiUtil::RegisterClassType<TAccessLogonForm>(QStringLiteral("UAccessLogonForm.TAccessLogonForm"));
    // Every name follows the same pattern, for example "UDB2LogonForm.TDB2LogonForm", and a lookup
    // must spell it the same way.
    TRttiUtil::RegisterClassType<TDB2LogonForm>(QStringLiteral("UDB2LogonForm.TDB2LogonForm"));
    TRttiUtil::RegisterClassType<TDBFLogonForm>(QStringLiteral("UDBFLogonForm.TDBFLogonForm"));
    TRttiUtil::RegisterClassType<TMsSqlLogonForm>(QStringLiteral("UMsSqlLogonForm.TMsSqlLogonForm"));
    TRttiUtil::RegisterClassType<TMysqlLogonForm>(QStringLiteral("UMysqlLogonForm.TMysqlLogonForm"));
    TRttiUtil::RegisterClassType<TODBCLogonForm>(QStringLiteral("UODBCLogonForm.TODBCLogonForm"));
    TRttiUtil::RegisterClassType<TOracleLogonForm>(QStringLiteral("UOracleLogonForm.TOracleLogonForm"));
    TRttiUtil::RegisterClassType<TPostgresLogonForm>(QStringLiteral("UPostgresLogonForm.TPostgresLogonForm"));
    TRttiUtil::RegisterClassType<TSqliteLogonForm>(QStringLiteral("USqliteLogonForm.TSqliteLogonForm"));
}
