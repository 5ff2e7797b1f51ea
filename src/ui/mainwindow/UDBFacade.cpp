/*
 * Asks the factory's logon and connection; with no factory or logon, log-off counts as done, and
 * without a connection nothing is connected.
 */
#include "ui/mainwindow/UDBFacade.h"

#include "db/UDBLogon.h"
#include "db/UDBObjectFactory.h"
#include "platform/dac/UniConnection.h"

bool TDBFacade::Logoff()
{
    TDBLogon *logon = m_factory ? m_factory->GetDBLogon() : nullptr;
    if (!logon)
        return true;
    logon->Logoff();
    return !logon->IsConnected();
}

bool TDBFacade::IsConnected() const
{
    TUniConnection *connection = m_factory ? m_factory->GetConnection() : nullptr;
    return connection && connection->Connected();
}
