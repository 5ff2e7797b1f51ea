#pragma once
// The logon settings of a PostgreSQL database: saved logons, task-file sections,
// command-line parameters and the connection settings they make.
#include "db/UDBLogonOption.h"

class TPostgresDBLogonOption : public TDBLogonOption {
public:
    QString Username;
    QString Server;
    QString Database;
    QString Port;

    bool Validate() override;
    void LoadFromRegistry(const QString &serverName) override;
    void SaveToRegistry(const QString &serverName) override;
    void LoadFromIni(const QString &fileName, const QString &section) override;
    void SaveToIni(const QString &fileName, const QString &section) override;
    void LoadFromParams(const QStringList &params) override;
    QString GetParamsText() const override;
    void LoadFromConnection(TUniConnection *connection) override;
    void ApplyToConnection(TUniConnection *connection) override;
    QString GetDBType() const override;
    void AfterConnect(TUniConnection *connection) override;
    void CheckClientEncoding(TUniConnection *connection);
};
