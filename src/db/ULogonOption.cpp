/*
 * Holds the logon settings shared by every database type and stores them in the registry under a
 * per-type key or in an INI section. Derived options supply the registry key, validation, type
 * name and command-line handling; the base versions of those throw EAbstractError. Each saved
 * logon is a subkey named by its escaped server name, kept beside "Last…Server" values. Passwords
 * are written enciphered and read back through ReadStoredPassword.
 */
#include "db/ULogonOption.h"

#include "platform/Exceptions.h"
#include "platform/URegistry.h"
#include "platform/UStrings.h"
#include "shell/UCryptUtil.h"
#include "shell/UMyIniFile.h"

#include <QFileInfo>

namespace {
// A subkey name skipped when listing saved logons, in any letter case.
const QString kLastTime = QStringLiteral("LastTime");
}

// Throws, so a derived option without its own version fails at first use.
QString TLogonOption::GetRegistryKey() const
{
    throw EAbstractError();
}
bool TLogonOption::Validate()
{
    throw EAbstractError();
}
QString TLogonOption::GetTypeName() const
{
    throw EAbstractError();
}
void TLogonOption::LoadFromParams(const QStringList &)
{
    throw EAbstractError();
}
QString TLogonOption::GetParamsText() const
{
    throw EAbstractError();
}
QString TLogonOption::GetDescription() const
{
    return QString();
}

// GetServerKey joins with a backslash, so a backslash in a server name would make a deeper key:
// "HOST\SQLEXPRESS" is stored as "HOST//SQLEXPRESS".
QString TLogonOption::EscapeServerName(const QString &text)
{
    QString out = text;
    return out.replace(QLatin1Char('\\'), QStringLiteral("//"));
}

// Both "//" and "_$slash$_" turn back into a backslash.
QString TLogonOption::UnescapeServerName(const QString &text)
{
    QString out = text;
    out.replace(QStringLiteral("//"), QStringLiteral("\\"));
    return out.replace(QStringLiteral("_$slash$_"), QStringLiteral("\\"));
}

QString TLogonOption::GetServerKey(const QString &serverName) const
{
    return GetRegistryKey() + QLatin1Char('\\') + EscapeServerName(serverName);
}

void TLogonOption::GetSavedServers(QStringList &list) const
{
    list.clear();
    TRegistry reg;
    if (!reg.OpenKey(GetRegistryKey(), true))
        return;
    QStringList names;
    reg.GetKeyNames(names);
    for (const QString &name : names)
        if (name.compare(kLastTime, Qt::CaseInsensitive) != 0)
            list << UnescapeServerName(name);
}

// The value is "Last" + role + "Server": an empty role gives "LastServer", role "Target" gives
// "LastTargetServer"; empty when missing.
QString TLogonOption::GetLastServer(const QString &role) const
{
    TRegistry reg;
    if (!reg.OpenKey(GetRegistryKey(), true))
        return QString();
    const QString name = QStringLiteral("Last") + role + QStringLiteral("Server");
    return reg.ValueExists(name) ? reg.ReadString(name) : QString();
}

void TLogonOption::SetLastServer(const QString &serverName, const QString &role)
{
    TRegistry reg;
    if (!reg.OpenKey(GetRegistryKey(), true))
        return;
    reg.WriteString(QStringLiteral("Last") + role + QStringLiteral("Server"), serverName);
    reg.Flush();
}

void TLogonOption::LoadFromRegistry(const QString &serverName)
{
    TRegistry reg;
    // When the key can't be opened, the fields keep their values.
    if (!reg.OpenKey(GetServerKey(serverName), true, true))
        return;
    // A missing value counts as false.
    SavePassword = reg.ValueExists(QStringLiteral("Save Password")) && reg.ReadBool(QStringLiteral("Save Password"));
    PasswordEncrypted =
        reg.ValueExists(QStringLiteral("PasswordEncrypted")) && reg.ReadBool(QStringLiteral("PasswordEncrypted"));
    Password = ReadStoredPassword(reg.ReadString(QStringLiteral("Password")), PasswordEncrypted);
}

void TLogonOption::SaveToRegistry(const QString &serverName)
{
    TRegistry reg;
    if (!reg.OpenKey(GetServerKey(serverName), true, true))
        return;
    reg.WriteBool(QStringLiteral("Save Password"), SavePassword);
    // Always marked enciphered, as the password written below is enciphered or empty; the member
    // PasswordEncrypted is left as it is.
    reg.WriteBool(QStringLiteral("PasswordEncrypted"), true);
    reg.WriteString(QStringLiteral("Password"),
                    SavePassword && !Password.isEmpty() ? EncryptPassword(Password) : QString());
    reg.Flush();
}

void TLogonOption::LoadFromIni(const QString &fileName, const QString &section)
{
    // The path is made absolute for reading; the name as given goes into error messages.
    const TMyIniFile ini(QFileInfo(fileName).absoluteFilePath());
    SavePassword = ini.ReadBool(section, QStringLiteral("SavePassword"), false);
    PasswordEncrypted = ini.ReadBool(section, QStringLiteral("PasswordEncrypted"), false);
    Password = ReadIniPassword(fileName, section, QStringLiteral("Password"),
                               ini.ReadString(section, QStringLiteral("Password"), QString()), PasswordEncrypted);
}

void TLogonOption::SaveToIni(const QString &fileName, const QString &section)
{
    TIniFile ini(fileName);
    // The section holds the password (enciphered, but with a built-in key).
    ini.SetOwnerOnly(true);
    ini.WriteString(section, QStringLiteral("SavePassword"), SavePassword ? QStringLiteral("1") : QStringLiteral("0"));
    ini.WriteString(section, QStringLiteral("PasswordEncrypted"), QStringLiteral("1"));
    // Unlike the registry, the password is written whenever it is not empty, whatever SavePassword
    // says.
    ini.WriteString(section, QStringLiteral("Password"), Password.isEmpty() ? QString() : EncryptPassword(Password));
}

// Only the number is trimmed: " True" is false, "2" and " -1 " are true, "yes" is false.
bool TLogonOption::TextToBool(const QString &text)
{
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    bool ok = false;
    const qlonglong n = text.trimmed().toLongLong(&ok);
    return ok && n != 0;
}

QString TLogonOption::ReadStoredPassword(const QString &text, bool encrypted)
{
    return encrypted && !text.isEmpty() ? DecryptPassword(text) : text;
}

QString TLogonOption::ReadIniPassword(const QString &fileName, const QString &section, const QString &passwordKey,
                                      const QString &text, bool encrypted)
{
    try {
        // Deciphering runs first, so its own exception is caught and reported the same way.
        const QString password = ReadStoredPassword(text, encrypted);
        // A cut or hand-made value deciphers to a shorter (often empty) password without a word.
        if (encrypted && text.size() % 16 != 0)
            throw Exception(
                QStringLiteral("%1 hex digits, where an enciphered password has a multiple of 16").arg(text.size()));
        return password;
    } catch (const Exception &e) {
        // With passwordKey "Password" the message names "PasswordEncrypted", the flag key
        // LoadFromIni reads.
        throw Exception(QStringLiteral("The %1 of [%2] in \"%3\" is marked %1Encrypted=1 but is not an "
                                       "enciphered password (%4); write %1Encrypted=0 for a plain password.")
                            .arg(passwordKey, section, fileName, e.message()));
    }
}

QString TLogonOption::ParamValue(const QStringList &params, const QString &prefixedName, const QString &plainName,
                                 bool lowerPrefixed, bool lowerPlain, const QString &defaultValue)
{
    QString value = StringsValue(params, prefixedName).trimmed();
    if (lowerPrefixed)
        value = value.toLower();
    // The plain name is tried only when the prefixed value is empty after trimming and lowering.
    if (value.isEmpty() && !plainName.isEmpty()) {
        value = StringsValue(params, plainName).trimmed();
        if (lowerPlain)
            value = value.toLower();
    }
    return value.isEmpty() ? defaultValue : value;
}

QString TLogonOption::ParamsText(const QList<QPair<QString, QString>> &pairs)
{
    QString text;
    // Values go in quotes as they are: pairs (Server, db1), (Port, 5432) give " Server="db1"
    // Port="5432"".
    for (const auto &pair : pairs)
        text += QLatin1Char(' ') + pair.first + QStringLiteral("=\"") + pair.second + QLatin1Char('"');
    return text;
}
