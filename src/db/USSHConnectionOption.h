#pragma once
// The SSH tunnel settings of one logon, as saved in the registry store and in
// INI sections.
#include "platform/TObject.h"

#include <QString>

class TSSHConnection;

class TSSHConnectionOption : public TObject {
public:
    QString SSHHost;
    int SSHPort = 0;
    QString SSHUserName;
    bool SSHSavePassword = false;
    QString SSHPassword;
    bool SSHPasswordEncrypted = false;

    void LoadFromSSHConnection(const TSSHConnection *tunnel);
    void ApplyToSSHConnection(TSSHConnection *tunnel) const;
    // The SSH values of a saved-logon key (full key path below the user's hive).
    void LoadFromRegistry(const QString &key);
    void SaveToRegistry(const QString &key) const;
    void LoadFromIni(const QString &fileName, const QString &section);
    void SaveToIni(const QString &fileName, const QString &section) const;
};
