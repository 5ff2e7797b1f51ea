#pragma once
// The logon settings of an Access database file: saved logons, task-file sections,
// command-line parameters and the connection settings they make.
#include "db/UDBLogonOption.h"

class TAccessDBLogonOption : public TDBLogonOption {
public:
    QString Username;
    QString Database;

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
};
