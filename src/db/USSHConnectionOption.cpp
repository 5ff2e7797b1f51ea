/*
 * Copies the SSH settings of one logon between a tunnel object, a registry key and an INI section.
 * The tunnel transfers carry only host, port, user name and password; the save switch and the
 * encryption flag exist only in the stores. Both save paths always mark the stored password as
 * encrypted. Both load paths read that flag back and pass it to TLogonOption, which turns the
 * stored text into the password.
 */
#include "db/USSHConnectionOption.h"

#include "db/UDBUtil.h"
#include "db/ULogonOption.h"
#include "db/USSHConnection.h"
#include "platform/URegistry.h"
#include "shell/UCryptUtil.h"
#include "shell/UMyIniFile.h"

#include <QFileInfo>

// The save switch and the encryption flag keep their current values; only the connection values
// come from the tunnel.
void TSSHConnectionOption::LoadFromSSHConnection(const TSSHConnection *tunnel)
{
    SSHHost = tunnel->SSHHost;
    SSHPort = tunnel->SSHPort;
    SSHUserName = tunnel->UserName;
    SSHPassword = tunnel->Password;
}

void TSSHConnectionOption::ApplyToSSHConnection(TSSHConnection *tunnel) const
{
    tunnel->SSHHost = SSHHost;
    tunnel->SSHPort = SSHPort;
    tunnel->UserName = SSHUserName;
    tunnel->Password = SSHPassword;
}

void TSSHConnectionOption::LoadFromRegistry(const QString &key)
{
    TRegistry reg;
    // A key that cannot be opened leaves every field as it was.
    if (!reg.OpenKey(key, true, true))
        return;
    SSHHost = reg.ReadString(QStringLiteral("SSHHost"));
    // Port and save switch are always written together with "UseSSH": a key
    // without them is damaged and fails with the store's read error.
    SSHPort = reg.ReadInteger(QStringLiteral("SSHPort"));
    SSHUserName = reg.ReadString(QStringLiteral("SSHUserName"));
    SSHSavePassword = reg.ReadBool(QStringLiteral("SSHSavePassword"));
    // A key without this value reads as not encrypted, and the flag then tells ReadStoredPassword
    // how to treat the stored text.
    SSHPasswordEncrypted =
        reg.ValueExists(QStringLiteral("SSHPasswordEncrypted")) && reg.ReadBool(QStringLiteral("SSHPasswordEncrypted"));
    SSHPassword = TLogonOption::ReadStoredPassword(reg.ReadString(QStringLiteral("SSHPassword")), SSHPasswordEncrypted);
}

void TSSHConnectionOption::SaveToRegistry(const QString &key) const
{
    TRegistry reg;
    if (!reg.OpenKey(key, true, true))
        return;
    reg.WriteString(QStringLiteral("SSHHost"), SSHHost);
    reg.WriteInteger(QStringLiteral("SSHPort"), SSHPort);
    reg.WriteString(QStringLiteral("SSHUserName"), SSHUserName);
    reg.WriteBool(QStringLiteral("SSHSavePassword"), SSHSavePassword);
    reg.WriteBool(QStringLiteral("SSHPasswordEncrypted"), true);
    // The password is written only when saving was chosen and one is set; otherwise an empty value
    // replaces any earlier one, while the flag above still says encrypted.
    reg.WriteString(QStringLiteral("SSHPassword"),
                    SSHSavePassword && !SSHPassword.isEmpty() ? EncryptPassword(SSHPassword) : QString());
    reg.Flush();
}

void TSSHConnectionOption::LoadFromIni(const QString &fileName, const QString &section)
{
    // The file is opened by its absolute path, while the messages below name the file as it was
    // given.
    const TMyIniFile ini(QFileInfo(fileName).absoluteFilePath());
    SSHHost = ini.ReadString(section, QStringLiteral("SSHHost"), QString());
    // ParsePort gets 22 as its default; the two texts name the value and its section and file for
    // its messages.
    SSHPort = ParsePort(ini.ReadString(section, QStringLiteral("SSHPort"), QString()), 22, QStringLiteral("SSH port"),
                        QStringLiteral("SSHPort in [%1] of %2").arg(section, fileName));
    SSHUserName = ini.ReadString(section, QStringLiteral("SSHUserName"), QString());
    SSHSavePassword = ini.ReadBool(section, QStringLiteral("SSHSavePassword"), false);
    SSHPasswordEncrypted = ini.ReadBool(section, QStringLiteral("SSHPasswordEncrypted"), false);
    SSHPassword = TLogonOption::ReadIniPassword(fileName, section, QStringLiteral("SSHPassword"),
                                                ini.ReadString(section, QStringLiteral("SSHPassword"), QString()),
                                                SSHPasswordEncrypted);
}

void TSSHConnectionOption::SaveToIni(const QString &fileName, const QString &section) const
{
    TIniFile ini(fileName);
    // SetOwnerOnly is switched on before any value is written.
    ini.SetOwnerOnly(true);
    ini.WriteString(section, QStringLiteral("SSHHost"), SSHHost);
    ini.WriteString(section, QStringLiteral("SSHPort"), QString::number(SSHPort));
    ini.WriteString(section, QStringLiteral("SSHUserName"), SSHUserName);
    ini.WriteString(section, QStringLiteral("SSHSavePassword"),
                    SSHSavePassword ? QStringLiteral("1") : QStringLiteral("0"));
    ini.WriteString(section, QStringLiteral("SSHPasswordEncrypted"), QStringLiteral("1"));
    // Unlike the registry, the INI password is saved whenever one is set, whatever SSHSavePassword
    // says.
    ini.WriteString(section, QStringLiteral("SSHPassword"),
                    SSHPassword.isEmpty() ? QString() : EncryptPassword(SSHPassword));
}
