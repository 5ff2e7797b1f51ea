#pragma once
// The logon settings of a DB2 database: saved logons, task-file sections,
// command-line parameters and the connection settings they make.
#include "db/UDBLogonOption.h"

class TDB2DBLogonOption : public TDBLogonOption {
public:
    QString Username;
    QString Database;
    QString Protocol;
    QString Hostname;
    QString Port;

    bool Validate() override;
    void LoadFromRegistry(const QString &serverName) override;
    void LoadFromConnection(TUniConnection *connection) override;
    void ApplyToConnection(TUniConnection *connection) override;
    QString GetDBType() const override;
    QString GetConnectionKey(TUniConnection *connection) override;
    // Reads Database, Protocol, Hostname and Port from a ";"-separated name=value text.
    void ParseServerText(const QString &text);

protected:
    QList<TSavedKey> SavedKeys() override;
    QList<TParamKey> ParamKeys() override;
};
