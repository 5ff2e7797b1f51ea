#pragma once
// The logon settings of a SQL Server database: saved logons, task-file sections,
// command-line parameters and the connection settings they make.
#include "db/UDBLogonOption.h"

class TMsSqlDBLogonOption : public TDBLogonOption {
public:
    QString Username;
    QString Server;
    QString Port;
    QString Database;
    QString Authentication;

    bool Validate() override;
    void SaveToRegistry(const QString &serverName) override;
    void LoadFromConnection(TUniConnection *connection) override;
    void ApplyToConnection(TUniConnection *connection) override;
    QString GetDBType() const override;

protected:
    QList<TSavedKey> SavedKeys() override;
    QList<TParamKey> ParamKeys() override;
};
