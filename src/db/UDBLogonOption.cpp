#include "db/UDBLogonOption.h"

#include "db/UDBUtil.h"
#include "db/USSHConnection.h"
#include "platform/Exceptions.h"
#include "platform/UIniFile.h"
#include "platform/URegistry.h"
#include "shell/UMyIniFile.h"
#include "platform/dac/UniConnection.h"

#include <QFileInfo>

TDBLogonOption::TDBLogonOption() : m_sshOption(std::make_unique<TSSHConnectionOption>()) {}

TDBLogonOption::~TDBLogonOption() = default;

QString TDBLogonOption::RegistryKeyOfType(const QString &dbType)
{
    QString t = dbType;
    if (t == QLatin1String("PostgreSQL"))
        t = QStringLiteral("Postgres");
    else if (t == QLatin1String("SQL Server"))
        t = QStringLiteral("SqlServer");
    return QStringLiteral("Software\\Kelvaron\\") + t + QStringLiteral("List");
}

QString TDBLogonOption::GetRegistryKey() const { return RegistryKeyOfType(GetDBType()); }

QString TDBLogonOption::GetTypeName() const { return GetDBType(); }

QString TDBLogonOption::GetDescription() const
{
    return QStringLiteral("DBType: %1, UseSSH: %2, UseUnicode: %3")
        .arg(GetDBType(), UseSSH ? QStringLiteral("-1") : QStringLiteral("0"), UseUnicode);
}

void TDBLogonOption::LoadFromRegistry(const QString &serverName)
{
    TLogonOption::LoadFromRegistry(serverName);
    const QString key = GetServerKey(serverName);
    TRegistry reg;
    if (!reg.OpenKey(key, true))
        return;
    if (reg.ValueExists(QStringLiteral("UseUnicode")))
        UseUnicode = reg.ReadBool(QStringLiteral("UseUnicode")) ? QStringLiteral("True") : QStringLiteral("False");
    else
        UseUnicode = QStringLiteral("0");
    UseSSH = reg.ValueExists(QStringLiteral("UseSSH")) && reg.ReadBool(QStringLiteral("UseSSH"));
    if (UseSSH)
        m_sshOption->LoadFromRegistry(key);
}

void TDBLogonOption::SaveToRegistry(const QString &serverName)
{
    TLogonOption::SaveToRegistry(serverName);
    const QString key = GetServerKey(serverName);
    {
        TRegistry reg;
        if (!reg.OpenKey(key, true))
            return;
        reg.WriteBool(QStringLiteral("UseUnicode"), TextToBool(UseUnicode));
        reg.WriteBool(QStringLiteral("UseSSH"), UseSSH);
    }
    if (UseSSH)
        m_sshOption->SaveToRegistry(key);
}

void TDBLogonOption::LoadFromIni(const QString &fileName, const QString &section)
{
    TLogonOption::LoadFromIni(fileName, section);
    {
        const TMyIniFile ini(QFileInfo(fileName).absoluteFilePath());
        UseUnicode = ini.ReadBool(section, QStringLiteral("UseUnicode"), false) ? QStringLiteral("True")
                                                                                : QStringLiteral("False");
        UseSSH = ini.ReadBool(section, QStringLiteral("UseSSH"), false);
    }
    if (UseSSH)
        m_sshOption->LoadFromIni(fileName, section);
}

void TDBLogonOption::SaveToIni(const QString &fileName, const QString &section)
{
    TLogonOption::SaveToIni(fileName, section);
    {
        TIniFile ini(fileName);
        ini.SetOwnerOnly(true);
        ini.WriteString(section, QStringLiteral("UseUnicode"),
                        TextToBool(UseUnicode) ? QStringLiteral("1") : QStringLiteral("0"));
        ini.WriteString(section, QStringLiteral("UseSSH"), UseSSH ? QStringLiteral("1") : QStringLiteral("0"));
        ini.WriteString(section, QStringLiteral("DBType"), GetDBType());
    }
    if (UseSSH)
        m_sshOption->SaveToIni(fileName, section);
}

void TDBLogonOption::LoadFromConnection(TUniConnection *) { throw EAbstractError(); }
void TDBLogonOption::ApplyToConnection(TUniConnection *) { throw EAbstractError(); }
QString TDBLogonOption::GetDBType() const { throw EAbstractError(); }

void TDBLogonOption::LoadFromConnectionAndSSH(TUniConnection *connection, TSSHConnection *tunnel)
{
    UseSSH = tunnel->IsConnected();
    m_sshOption->LoadFromSSHConnection(tunnel);
    LoadFromConnection(connection);
}

void TDBLogonOption::ApplyToConnectionAndSSH(TUniConnection *connection, TSSHConnection *tunnel)
{
    m_sshOption->ApplyToSSHConnection(tunnel);
    ApplyToConnection(connection);
}

void TDBLogonOption::BeforeConnect(TUniConnection *) {}
void TDBLogonOption::AfterConnect(TUniConnection *) {}

QString TDBLogonOption::GetConnectionKey(TUniConnection *connection)
{
    return GetConnectionDescription(connection);
}

void TDBLogonOption::ReadRegStrings(const QString &serverName,
                                    std::initializer_list<QPair<const char *, QString *>> values) const
{
    TRegistry reg;
    if (!reg.OpenKey(GetServerKey(serverName), true))
        return;
    for (const auto &v : values)
        *v.second = reg.ReadString(QString::fromLatin1(v.first));
}

void TDBLogonOption::WriteRegStrings(const QString &serverName,
                                     std::initializer_list<QPair<const char *, QString>> values) const
{
    TRegistry reg;
    if (!reg.OpenKey(GetServerKey(serverName), true))
        return;
    for (const auto &v : values)
        reg.WriteString(QString::fromLatin1(v.first), v.second);
}

void TDBLogonOption::ReadIniStrings(const QString &fileName, const QString &section, std::initializer_list<TIniKey> keys)
{
    const TMyIniFile ini(QFileInfo(fileName).absoluteFilePath());
    for (const auto &k : keys)
        *k.field = ini.ReadString(section, QString::fromLatin1(k.name), k.defaultValue);
}

void TDBLogonOption::WriteIniStrings(const QString &fileName, const QString &section,
                                     std::initializer_list<QPair<const char *, QString>> keys)
{
    TIniFile ini(fileName);
    ini.SetOwnerOnly(true);
    for (const auto &k : keys)
        ini.WriteString(section, QString::fromLatin1(k.first), k.second);
}

int TDBLogonOption::StrToInt(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

int TDBLogonOption::PortOr(const QString &text, int fallback)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : fallback;
}

void TDBLogonOption::WriteRegPort(const QString &serverName, const QString &port) const
{
    const int value = StrToInt(port);
    TRegistry reg;
    if (reg.OpenKey(GetServerKey(serverName), true))
        reg.WriteInteger(QStringLiteral("Port"), value);
}

QString TDBLogonOption::ReadRegPort(const QString &serverName) const
{
    TRegistry reg;
    if (!reg.OpenKey(GetServerKey(serverName), true))
        return QString();
    return QString::number(reg.ReadInteger(QStringLiteral("Port")));
}

QString TDBLogonOption::SpecificOption(TUniConnection *connection, const QString &name)
{
    return connection->SpecificOptions().Values(name);
}

void TDBLogonOption::SetSpecificOption(TUniConnection *connection, const QString &name, const QString &value)
{
    connection->SpecificOptions().SetValue(name, value);
}
