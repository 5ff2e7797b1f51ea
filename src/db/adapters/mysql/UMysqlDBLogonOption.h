#pragma once
// The logon settings of a MySQL or MariaDB database: saved logons, task-file sections,
// command-line parameters and the connection settings they make.
#include "db/UDBLogonOption.h"

class TMysqlDBLogonOption : public THostDBLogonOption {
public:
    TMysqlDBLogonOption();

    QString GetDBType() const override;
    void LoadFromConnectionAndSSH(TUniConnection *connection, TSSHConnection *tunnel) override;
    void AfterConnect(TUniConnection *connection) override;
    QString GetConnectionKey(TUniConnection *connection) override;
    void RaiseMaxAllowedPacket(TUniConnection *connection);
};
