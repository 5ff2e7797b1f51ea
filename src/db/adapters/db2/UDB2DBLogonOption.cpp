#include "db/adapters/db2/UDB2DBLogonOption.h"

#include "platform/URegistry.h"
#include "platform/URttiUtil.h"
#include "platform/UStrings.h"
#include "platform/dac/UniConnection.h"

QV_REGISTER_CLASS(UDB2DBLogonOption, TDB2DBLogonOption)

namespace {
// The protocol that reaches the server by host and port; "Standard" uses a
// database catalogued in the local client and has no port.
bool usesPort(const QString &protocol)
{
    return protocol.compare(QLatin1String("TCPIP"), Qt::CaseInsensitive) == 0;
}
}

QString TDB2DBLogonOption::GetDBType() const
{
    return QStringLiteral("DB2");
}

bool TDB2DBLogonOption::Validate()
{
    return RequireFilled({{Username, "Please enter Username."},
                          {Password, "Please enter Password."},
                          {Database, "Please choose/enter Server."}});
}

QList<TDBLogonOption::TSavedKey> TDB2DBLogonOption::SavedKeys()
{
    return {{QStringLiteral("Hostname"), &Hostname},
            {QStringLiteral("Port"), &Port, QStringLiteral("50000")},
            {QStringLiteral("Username"), &Username},
            {QStringLiteral("Database"), &Database},
            {QStringLiteral("Protocol"), &Protocol}};
}

void TDB2DBLogonOption::LoadFromRegistry(const QString &serverName)
{
    TDBLogonOption::LoadFromRegistry(serverName);
    if (!Database.isEmpty())
        return;
    // Older saved logons keep the database under "Server".
    TRegistry reg;
    if (reg.OpenKey(GetServerKey(serverName), true, true))
        Database = reg.ReadString(QStringLiteral("Server"));
}

// The plain key of the database is "server", as on the DB2 command line.
QList<TDBLogonOption::TParamKey> TDB2DBLogonOption::ParamKeys()
{
    return {{QStringLiteral("db2_username"), QStringLiteral("username"), &Username},
            {QStringLiteral("db2_password"), QStringLiteral("password"), &Password},
            {QStringLiteral("db2_server"), QStringLiteral("server"), &Database},
            {QStringLiteral("db2_protocol"), QStringLiteral("protocol"), &Protocol, false, false,
             QStringLiteral("Standard")},
            {QStringLiteral("db2_hostname"), QStringLiteral("hostname"), &Hostname},
            {QStringLiteral("db2_port"), QStringLiteral("port"), &Port},
            {QStringLiteral("db2_unicode"), QString(), &UseUnicode, true, false, QStringLiteral("False")}};
}

void TDB2DBLogonOption::ParseServerText(const QString &text)
{
    const QStringList items = text.split(QLatin1Char(';'));
    Database = StringsValue(items, QStringLiteral("Database"));
    Protocol = StringsValue(items, QStringLiteral("Protocol"));
    Hostname = StringsValue(items, QStringLiteral("Hostname"));
    Port = StringsValue(items, QStringLiteral("Port"));
}

void TDB2DBLogonOption::LoadFromConnection(TUniConnection *connection)
{
    ParseServerText(connection->Server());
    Username = connection->Username();
    Password = connection->Password();
    UseUnicode = SpecificOption(connection, QStringLiteral("UseUnicode"));
}

void TDB2DBLogonOption::ApplyToConnection(TUniConnection *connection)
{
    connection->SetServer(Hostname);
    // Only a TCP/IP logon has a port; a catalogued ("Standard") database
    // must not fail on the port it does not use.
    // An empty port fails the conversion as before; a text is checked as any port.
    if (usesPort(Protocol))
        connection->SetPort(Port.trimmed().isEmpty() ? StrToInt(Port) : PortOr(Port, 0));
    else
        connection->SetPort(0);
    connection->SetDatabase(Database);
    connection->SetUsername(Username);
    connection->SetPassword(Password);
    SetSpecificOption(connection, QStringLiteral("UseUnicode"), UseUnicode);
}

QString TDB2DBLogonOption::GetConnectionKey(TUniConnection *)
{
    if (Protocol == QLatin1String("Standard"))
        return Username + QLatin1Char('@') + Database;
    return Username + QLatin1Char('@') + Hostname + QLatin1Char(':') + Port + QLatin1Char(':') + Database;
}
