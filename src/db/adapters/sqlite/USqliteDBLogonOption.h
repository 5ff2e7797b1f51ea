#pragma once
// The logon settings of an SQLite database file: saved logons, task-file sections,
// command-line parameters and the connection settings they make.
#include "db/UDBLogonOption.h"

class TSqliteDBLogonOption : public TDBLogonOption {
public:
    QString Database;

    bool Validate() override;
    void LoadFromConnection(TUniConnection *connection) override;
    void ApplyToConnection(TUniConnection *connection) override;
    QString GetDBType() const override;
    void BeforeConnect(TUniConnection *connection) override;

protected:
    QList<TSavedKey> SavedKeys() override;
    QList<TParamKey> ParamKeys() override;
};
