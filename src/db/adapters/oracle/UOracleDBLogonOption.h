#pragma once
// The logon settings of an Oracle database: saved logons, task-file sections,
// command-line parameters and the connection settings they make.
#include "db/UDBLogonOption.h"

class TOracleDBLogonOption : public TDBLogonOption {
public:
    QString Username;
    QString Protocol;
    QString Server;
    QString Port;
    QString Database;
    QString Mode;

    bool Validate() override;
    void LoadFromParams(const QStringList &params) override;
    QString GetParamsText() const override;
    void LoadFromConnection(TUniConnection *connection) override;
    void ApplyToConnection(TUniConnection *connection) override;
    QString GetDBType() const override;
    QString GetServerText() const;
    void ParseServerText(const QString &text);

protected:
    QList<TSavedKey> SavedKeys() override;
    QList<TParamKey> ParamKeys() override;
};
