#include "db/adapters/db2/UDB2DBLogonOption.h"

#include "db/URttiUtil.h"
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

QString TDB2DBLogonOption::GetDBType() const { return QStringLiteral("DB2"); }

bool TDB2DBLogonOption::Validate()
{
    if (Username.isEmpty()) {
        ValidationMessage = QStringLiteral("Please enter Username.");
        return false;
    }
    if (Password.isEmpty()) {
        ValidationMessage = QStringLiteral("Please enter Password.");
        return false;
    }
    if (Database.isEmpty()) {
        ValidationMessage = QStringLiteral("Please choose/enter Server.");
        return false;
    }
    return true;
}

void TDB2DBLogonOption::LoadFromRegistry(const QString &serverName)
{
    TDBLogonOption::LoadFromRegistry(serverName);
    ReadRegStrings(serverName, {{"Hostname", &Hostname},
                                {"Port", &Port},
                                {"Username", &Username},
                                {"Database", &Database},
                                {"Protocol", &Protocol}});
    if (Database.isEmpty())
        ReadRegStrings(serverName, {{"Server", &Database}});
}

void TDB2DBLogonOption::SaveToRegistry(const QString &serverName)
{
    TDBLogonOption::SaveToRegistry(serverName);
    WriteRegStrings(serverName, {{"Hostname", Hostname},
                                 {"Port", Port},
                                 {"Username", Username},
                                 {"Database", Database},
                                 {"Protocol", Protocol}});
}

void TDB2DBLogonOption::LoadFromIni(const QString &fileName, const QString &section)
{
    TDBLogonOption::LoadFromIni(fileName, section);
    ReadIniStrings(fileName, section, {{"Hostname", &Hostname, {}},
                                       {"Port", &Port, QStringLiteral("50000")},
                                       {"Username", &Username, {}},
                                       {"Database", &Database, {}},
                                       {"Protocol", &Protocol, {}}});
}

void TDB2DBLogonOption::SaveToIni(const QString &fileName, const QString &section)
{
    TDBLogonOption::SaveToIni(fileName, section);
    WriteIniStrings(fileName, section, {{"Hostname", Hostname},
                                        {"Port", Port},
                                        {"Username", Username},
                                        {"Database", Database},
                                        {"Protocol", Protocol}});
}

void TDB2DBLogonOption::LoadFromParams(const QStringList &params)
{
    Username = ParamValue(params, QStringLiteral("db2_username"), QStringLiteral("username"));
    Password = ParamValue(params, QStringLiteral("db2_password"), QStringLiteral("password"));
    Database = ParamValue(params, QStringLiteral("db2_server"), QStringLiteral("server"));
    Protocol = ParamValue(params, QStringLiteral("db2_protocol"), QStringLiteral("protocol"), false, false,
                          QStringLiteral("Standard"));
    Hostname = ParamValue(params, QStringLiteral("db2_hostname"), QStringLiteral("hostname"));
    Port = ParamValue(params, QStringLiteral("db2_port"), QStringLiteral("port"));
    UseUnicode = ParamValue(params, QStringLiteral("db2_unicode"), QString(), true, false, QStringLiteral("False"));
}

QString TDB2DBLogonOption::GetParamsText() const
{
    return ParamsText({{QStringLiteral("db2_username"), Username},
                       {QStringLiteral("db2_password"), Password},
                       {QStringLiteral("db2_server"), Database},
                       {QStringLiteral("db2_protocol"), Protocol},
                       {QStringLiteral("db2_hostname"), Hostname},
                       {QStringLiteral("db2_port"), Port},
                       {QStringLiteral("db2_unicode"), UseUnicode}});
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
    connection->SetPort(usesPort(Protocol) ? StrToInt(Port) : 0);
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
