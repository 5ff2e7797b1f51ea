#pragma once
// The logon settings of a folder of DBF files: saved logons, task-file sections,
// command-line parameters and the connection settings they make.
#include "db/UDBLogonOption.h"

class TDBFDBLogonOption : public TDBLogonOption {
public:
    QString Username;
    QString Database;
    QString DBFFormat;

    bool Validate() override;
    void LoadFromConnection(TUniConnection *connection) override;
    void ApplyToConnection(TUniConnection *connection) override;
    QString GetDBType() const override;
    QString GetDescription() const override;

protected:
    QList<TSavedKey> SavedKeys() override;
    QList<TParamKey> ParamKeys() override;
};
