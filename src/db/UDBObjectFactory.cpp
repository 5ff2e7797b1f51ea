#include "db/UDBObjectFactory.h"
#include "db/UDBLogon.h"

TUniConnection *TDBObjectFactory::GetConnection()
{
    TDBLogon *logon = GetDBLogon();
    return logon ? logon->GetConnection() : nullptr;
}
