#pragma once
// The logon settings of an Access database file: saved logons, task-file sections,
// command-line parameters and the connection settings they make.
#include "db/UDBLogonOption.h"

class TAccessDBLogonOption : public TDBLogonOption {
public:
    QString Username;
    QString Database;

    bool Validate() override;
    void LoadFromConnection(TUniConnection *connection) override;
    void ApplyToConnection(TUniConnection *connection) override;
    QString GetDBType() const override;

protected:
    QList<TSavedKey> SavedKeys() override;
    QList<TParamKey> ParamKeys() override;
};
