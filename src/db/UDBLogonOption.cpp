/*
 * Holds the logon settings every database type shares and moves them between the registry, INI
 * files, command-line parameters and a live connection. Each load and save runs the base
 * TLogonOption step first. Next come the common values: UseUnicode, UseSSH, and the SSH option
 * only when UseSSH is set. Then comes the adapter's SavedKeys table, so a subclass adds persisted
 * fields by listing them. Parameter reading and parameter text go through the ParamKeys table the
 * same way. THostDBLogonOption is such a table-driven adapter for host-and-port servers, and the
 * Require helpers set ValidationMessage for Validate.
 */
#include "db/UDBLogonOption.h"

#include "db/UDBUtil.h"
#include "db/USSHConnection.h"
#include "platform/Exceptions.h"
#include "platform/UIniFile.h"
#include "platform/URegistry.h"
#include "platform/dac/UniConnection.h"
#include "shell/UMyIniFile.h"

#include <QFileInfo>

// The SSH option is created here, so SSHOption() returns an object for the option's whole life.
TDBLogonOption::TDBLogonOption() : m_sshOption(std::make_unique<TSSHConnectionOption>()) {}

TDBLogonOption::~TDBLogonOption() = default;

QString TDBLogonOption::RegistryKeyOfType(const QString &dbType)
{
    // The match is exact and case-sensitive: "PostgreSQL" yields "...\PostgresList", "Oracle"
    // yields "...\OracleList".
    QString t = dbType;
    if (t == QLatin1String("PostgreSQL"))
        t = QStringLiteral("Postgres");
    else if (t == QLatin1String("SQL Server"))
        t = QStringLiteral("SqlServer");
    return QStringLiteral("Software\\Kelvaron\\") + t + QStringLiteral("List");
}

QString TDBLogonOption::GetRegistryKey() const
{
    return RegistryKeyOfType(GetDBType());
}

QString TDBLogonOption::GetTypeName() const
{
    return GetDBType();
}

QString TDBLogonOption::GetDescription() const
{
    return QStringLiteral("DBType: %1, UseSSH: %2, UseUnicode: %3")
        .arg(GetDBType(), UseSSH ? QStringLiteral("-1") : QStringLiteral("0"), UseUnicode);
}

void TDBLogonOption::LoadFromRegistry(const QString &serverName)
{
    TLogonOption::LoadFromRegistry(serverName);
    // When the key can't be opened, everything after the base load keeps its previous value.
    const QString key = GetServerKey(serverName);
    TRegistry reg;
    if (!reg.OpenKey(key, true, true))
        return;
    if (reg.ValueExists(QStringLiteral("UseUnicode")))
        UseUnicode = reg.ReadBool(QStringLiteral("UseUnicode")) ? QStringLiteral("True") : QStringLiteral("False");
    else
        UseUnicode = QStringLiteral("0");
    UseSSH = reg.ValueExists(QStringLiteral("UseSSH")) && reg.ReadBool(QStringLiteral("UseSSH"));
    // SSH settings live under the same server key and are read only when the tunnel is on, so a
    // disabled tunnel leaves the SSH option as it was.
    if (UseSSH)
        m_sshOption->LoadFromRegistry(key);
    // A missing string reads as empty; a missing or bad number raises.
    for (const TSavedKey &k : SavedKeys())
        *k.field = k.number ? QString::number(reg.ReadInteger(k.name)) : reg.ReadString(k.name);
}

void TDBLogonOption::SaveToRegistry(const QString &serverName)
{
    TLogonOption::SaveToRegistry(serverName);
    const QString key = GetServerKey(serverName);
    {
        TRegistry reg;
        if (!reg.OpenKey(key, true, true))
            return;
        reg.WriteBool(QStringLiteral("UseUnicode"), TextToBool(UseUnicode));
        reg.WriteBool(QStringLiteral("UseSSH"), UseSSH);
        reg.Flush();
    }
    if (UseSSH)
        m_sshOption->SaveToRegistry(key);
    TRegistry reg;
    if (!reg.OpenKey(key, true, true))
        return;
    for (const TSavedKey &k : SavedKeys()) {
        // Number fields go through StrToInt: " 5432 " is stored as 5432, while "abc" raises
        // EConvertError naming the text.
        if (k.number)
            reg.WriteInteger(k.name, StrToInt(*k.field));
        else
            reg.WriteString(k.name, *k.field);
    }
    reg.Flush();
}

void TDBLogonOption::LoadFromIni(const QString &fileName, const QString &section)
{
    TLogonOption::LoadFromIni(fileName, section);
    {
        // The path is made absolute; the reader is scoped so it is gone before the SSH option
        // reads the same file.
        const TMyIniFile ini(QFileInfo(fileName).absoluteFilePath());
        UseUnicode = ini.ReadBool(section, QStringLiteral("UseUnicode"), false) ? QStringLiteral("True")
                                                                                : QStringLiteral("False");
        UseSSH = ini.ReadBool(section, QStringLiteral("UseSSH"), false);
    }
    if (UseSSH)
        m_sshOption->LoadFromIni(fileName, section);
    const QList<TSavedKey> keys = SavedKeys();
    // With no adapter keys the file is not opened a second time.
    if (keys.isEmpty())
        return;
    const TMyIniFile ini(QFileInfo(fileName).absoluteFilePath());
    for (const TSavedKey &k : keys)
        *k.field = ini.ReadString(section, k.name, k.iniDefault);
}

void TDBLogonOption::SaveToIni(const QString &fileName, const QString &section)
{
    TLogonOption::SaveToIni(fileName, section);
    {
        // Scoped like the reader, so this writer is done before the SSH option and the second
        // writer touch the file. The flags are written as "1" or "0", and DBType is written to the
        // INI only, not to the registry.
        TIniFile ini(fileName);
        ini.SetOwnerOnly(true);
        ini.WriteString(section, QStringLiteral("UseUnicode"),
                        TextToBool(UseUnicode) ? QStringLiteral("1") : QStringLiteral("0"));
        ini.WriteString(section, QStringLiteral("UseSSH"), UseSSH ? QStringLiteral("1") : QStringLiteral("0"));
        ini.WriteString(section, QStringLiteral("DBType"), GetDBType());
    }
    if (UseSSH)
        m_sshOption->SaveToIni(fileName, section);
    const QList<TSavedKey> keys = SavedKeys();
    if (keys.isEmpty())
        return;
    TIniFile ini(fileName);
    ini.SetOwnerOnly(true);
    for (const TSavedKey &k : keys)
        ini.WriteString(section, k.name, *k.field);
}

QList<TDBLogonOption::TSavedKey> TDBLogonOption::SavedKeys()
{
    // The base has no adapter values, so the table loops in the load and save methods do nothing.
    return {};
}

QList<TDBLogonOption::TParamKey> TDBLogonOption::ParamKeys()
{
    // An adapter used for command-line logon or parameter text must override this, or
    // EAbstractError is raised.
    throw EAbstractError();
}

void TDBLogonOption::LoadFromParams(const QStringList &params)
{
    // Each key is looked up through ParamValue with its prefixed and plain names, lower-casing
    // flags and default; the result overwrites the field.
    for (const TParamKey &k : ParamKeys())
        *k.field = ParamValue(params, k.prefixed, k.plain, k.lowerPrefixed, k.lowerPlain, k.defaultValue);
}

QString TDBLogonOption::GetParamsText() const
{
    // The table hands out writable fields; here they are only read.
    QList<QPair<QString, QString>> pairs;
    for (const TParamKey &k : const_cast<TDBLogonOption *>(this)->ParamKeys())
        pairs.append({k.prefixed, *k.field});
    return ParamsText(pairs);
}

bool TDBLogonOption::RequireFilled(std::initializer_list<TRequired> checks)
{
    // Checks run in the order given and stop at the first empty value; with Username and Password
    // both empty, the message is "Please enter Username.".
    for (const TRequired &c : checks) {
        if (c.value.isEmpty()) {
            ValidationMessage = QString::fromLatin1(c.message);
            return false;
        }
    }
    return true;
}

bool TDBLogonOption::RequirePort(const QString &port)
{
    try {
        // ParsePort with fallback 0 lets an empty text pass; the message of any EConvertError it
        // raises becomes the validation message.
        ParsePort(port, 0);
        return true;
    } catch (const EConvertError &e) {
        ValidationMessage = e.message();
        return false;
    }
}

bool TDBLogonOption::RequirePath(const QString &path, const char *emptyMessage, bool folder)
{
    // An empty path reports the caller's message. Otherwise the path must exist as the requested
    // kind, so a folder given where a file is wanted fails as "File ... not exists.".
    if (!RequireFilled({{path, emptyMessage}}))
        return false;
    const QFileInfo info(path);
    if (folder ? info.isDir() : info.isFile())
        return true;
    ValidationMessage =
        (folder ? QStringLiteral("Path ") : QStringLiteral("File ")) + path + QStringLiteral(" not exists.");
    return false;
}

// The base raises EAbstractError from these three; each adapter must override them.
void TDBLogonOption::LoadFromConnection(TUniConnection *)
{
    throw EAbstractError();
}
void TDBLogonOption::ApplyToConnection(TUniConnection *)
{
    throw EAbstractError();
}
QString TDBLogonOption::GetDBType() const
{
    throw EAbstractError();
}

void TDBLogonOption::LoadFromConnectionAndSSH(TUniConnection *connection, TSSHConnection *tunnel)
{
    // UseSSH follows whether the tunnel is connected right now, not the stored setting; the SSH
    // settings are read either way.
    UseSSH = tunnel->IsConnected();
    m_sshOption->LoadFromSSHConnection(tunnel);
    LoadFromConnection(connection);
}

void TDBLogonOption::ApplyToConnectionAndSSH(TUniConnection *connection, TSSHConnection *tunnel)
{
    // The tunnel gets its settings before the connection; neither is opened here.
    m_sshOption->ApplyToSSHConnection(tunnel);
    ApplyToConnection(connection);
}

// Hooks that do nothing unless an adapter overrides them.
void TDBLogonOption::BeforeConnect(TUniConnection *) {}
void TDBLogonOption::AfterConnect(TUniConnection *) {}

QString TDBLogonOption::GetConnectionKey(TUniConnection *connection)
{
    return GetConnectionDescription(connection);
}

int TDBLogonOption::StrToInt(const QString &text)
{
    bool ok = false;
    // Surrounding spaces are trimmed, so " 12 " gives 12; an empty text fails.
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

int TDBLogonOption::PortOr(const QString &text, int fallback)
{
    return ParsePort(text, fallback);
}

QString TDBLogonOption::SpecificOption(TUniConnection *connection, const QString &name)
{
    return connection->SpecificOptions().Values(name);
}

void TDBLogonOption::SetSpecificOption(TUniConnection *connection, const QString &name, const QString &value)
{
    connection->SpecificOptions().SetValue(name, value);
}

THostDBLogonOption::THostDBLogonOption(const QString &paramPrefix, int defaultPort)
    : m_paramPrefix(paramPrefix), m_defaultPort(defaultPort)
{
}

bool THostDBLogonOption::Validate()
{
    // All four fields must be filled before the port is parsed, so an empty port reports "Please
    // enter Port." rather than a conversion error.
    return RequireFilled({{Username, "Please enter Username."},
                          {Password, "Please enter Password."},
                          {Server, "Please enter Server (hostname or ip)."},
                          {Port, "Please enter Port."}})
        && RequirePort(Port);
}

QList<TDBLogonOption::TSavedKey> THostDBLogonOption::SavedKeys()
{
    // Port is kept in the registry as a number and read from INI with the default port as text.
    // Password is not in this table, so these loops neither save nor load it.
    return {{QStringLiteral("Server"), &Server},
            {QStringLiteral("Port"), &Port, QString::number(m_defaultPort), true},
            {QStringLiteral("Username"), &Username},
            {QStringLiteral("Database"), &Database}};
}

QList<TDBLogonOption::TParamKey> THostDBLogonOption::ParamKeys()
{
    // Each key has a prefixed form (prefix plus name) and a plain form, and only "unicode"
    // lower-cases both; a prefix "x_" gives "x_port" and "port".
    const QString &p = m_paramPrefix;
    return {{p + QStringLiteral("username"), QStringLiteral("username"), &Username},
            {p + QStringLiteral("password"), QStringLiteral("password"), &Password},
            {p + QStringLiteral("server"), QStringLiteral("server"), &Server},
            {p + QStringLiteral("database"), QStringLiteral("database"), &Database},
            {p + QStringLiteral("port"), QStringLiteral("port"), &Port},
            {p + QStringLiteral("unicode"), QStringLiteral("unicode"), &UseUnicode, true, true}};
}

void THostDBLogonOption::LoadFromConnection(TUniConnection *connection)
{
    Server = connection->Server();
    // The connection's port number is stored back as text.
    Port = QString::number(connection->Port());
    Username = connection->Username();
    Password = connection->Password();
    Database = connection->Database();
    UseUnicode = SpecificOption(connection, QStringLiteral("UseUnicode"));
}

void THostDBLogonOption::ApplyToConnection(TUniConnection *connection)
{
    connection->SetServer(Server);
    // An empty Port uses the type's default port; a text outside 1 to 65535 raises from ParsePort.
    connection->SetPort(PortOr(Port, m_defaultPort));
    connection->SetUsername(Username);
    connection->SetPassword(Password);
    connection->SetDatabase(Database);
    SetSpecificOption(connection, QStringLiteral("UseUnicode"), UseUnicode);
}
