/*
 * Registers the nine logon form classes with the RTTI helper. Each goes under a text made of its
 * unit name, a dot and its class name, such as "UOracleLogonForm.TOracleLogonForm". A logon form
 * that is not listed here is not registered by this function, so a new database's form needs its
 * own line.
 */
#include "ui/ULogonForms.h"

#include "platform/URttiUtil.h"
#include "ui/UAccessLogonForm.h"
#include "ui/UDB2LogonForm.h"
#include "ui/UDBFLogonForm.h"
#include "ui/UMsSqlLogonForm.h"
#include "ui/UMysqlLogonForm.h"
#include "ui/UODBCLogonForm.h"
#include "ui/UOracleLogonForm.h"
#include "ui/UPostgresLogonForm.h"
#include "ui/USqliteLogonForm.h"

void RegisterLogonForms()
{
    // Explicit: the forms live in a static library, whose static
    // initialisers would not be linked in unless something names them.
    TRttiUtil::RegisterClassType<TAccessLogonForm>(QStringLiteral("UAccessLogonForm.TAccessLogonForm"));
    // Each text must match the one a lookup uses; nothing here checks the template argument
    // against the text.
    TRttiUtil::RegisterClassType<TDB2LogonForm>(QStringLiteral("UDB2LogonForm.TDB2LogonForm"));
    TRttiUtil::RegisterClassType<TDBFLogonForm>(QStringLiteral("UDBFLogonForm.TDBFLogonForm"));
    TRttiUtil::RegisterClassType<TMsSqlLogonForm>(QStringLiteral("UMsSqlLogonForm.TMsSqlLogonForm"));
    TRttiUtil::RegisterClassType<TMysqlLogonForm>(QStringLiteral("UMysqlLogonForm.TMysqlLogonForm"));
    TRttiUtil::RegisterClassType<TODBCLogonForm>(QStringLiteral("UODBCLogonForm.TODBCLogonForm"));
    TRttiUtil::RegisterClassType<TOracleLogonForm>(QStringLiteral("UOracleLogonForm.TOracleLogonForm"));
    TRttiUtil::RegisterClassType<TPostgresLogonForm>(QStringLiteral("UPostgresLogonForm.TPostgresLogonForm"));
    TRttiUtil::RegisterClassType<TSqliteLogonForm>(QStringLiteral("USqliteLogonForm.TSqliteLogonForm"));
}
