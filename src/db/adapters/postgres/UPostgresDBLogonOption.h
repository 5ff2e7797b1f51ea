#pragma once
// The logon settings of a PostgreSQL database: saved logons, task-file sections,
// command-line parameters and the connection settings they make.
#include "db/UDBLogonOption.h"

class TPostgresDBLogonOption : public THostDBLogonOption {
public:
    TPostgresDBLogonOption();

    QString GetDBType() const override;
    void AfterConnect(TUniConnection *connection) override;
    void CheckClientEncoding(TUniConnection *connection);
};
