#pragma once
// Logon parameters and direct check connections for the black-box runs of the
// built program against each database kind this machine reaches.
#include "support/CmdLineRun.h"
#include "support/LiveServers.h"
#include "support/TestBackends.h"
#include "support/TestEnv.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace blackbox {

using testenv::LimitedMariaDbUser;
using testenv::myLogon;
using testenv::odbcLogon;
using testenv::pgLogon;

}
