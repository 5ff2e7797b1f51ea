#include "db/adapters/mssql/UMsSqlDBLogonOption.h"

#include "db/URttiUtil.h"
#include "platform/URegistry.h"
#include "platform/dac/UniConnection.h"

QV_REGISTER_CLASS(UMsSqlDBLogonOption, TMsSqlDBLogonOption)

namespace {
const QString kServerAuth = QStringLiteral("SQL Server Authentication");
}

QString TMsSqlDBLogonOption::GetDBType() const { return QStringLiteral("SQL Server"); }

bool TMsSqlDBLogonOption::Validate()
{
    if (Server.isEmpty()) {
        ValidationMessage = QStringLiteral("Please choose Server.");
        return false;
    }
    if (Database.isEmpty()) {
        ValidationMessage = QStringLiteral("Please choose Database.");
        return false;
    }
    if (Authentication.isEmpty()) {
        ValidationMessage = QStringLiteral("Please choose Authentication.");
        return false;
    }
    return true;
}

void TMsSqlDBLogonOption::LoadFromRegistry(const QString &serverName)
{
    TDBLogonOption::LoadFromRegistry(serverName);
    ReadRegStrings(serverName, {{"Server", &Server},
                                {"Port", &Port},
                                {"Authentication", &Authentication},
                                {"Username", &Username},
                                {"Database", &Database}});
}

void TMsSqlDBLogonOption::SaveToRegistry(const QString &serverName)
{
    TDBLogonOption::SaveToRegistry(serverName);
    WriteRegStrings(serverName, {{"Server", Server}, {"Port", Port}, {"Authentication", Authentication}});
    if (Authentication == kServerAuth) {
        WriteRegStrings(serverName, {{"Username", Username}});
    } else {
        // A Windows-authentication logon keeps no credentials.
        TRegistry reg;
        if (reg.OpenKey(GetServerKey(serverName), true)) {
            reg.WriteString(QStringLiteral("Username"), QString());
            reg.WriteString(QStringLiteral("Password"), QString());
            reg.WriteBool(QStringLiteral("Save Password"), false);
        }
    }
    WriteRegStrings(serverName, {{"Database", Database}});
}

void TMsSqlDBLogonOption::LoadFromIni(const QString &fileName, const QString &section)
{
    TDBLogonOption::LoadFromIni(fileName, section);
    ReadIniStrings(fileName, section, {{"Server", &Server, {}},
                                       {"Port", &Port, QStringLiteral("1433")},
                                       {"Authentication", &Authentication, {}},
                                       {"Username", &Username, {}},
                                       {"Database", &Database, {}}});
}

void TMsSqlDBLogonOption::SaveToIni(const QString &fileName, const QString &section)
{
    TDBLogonOption::SaveToIni(fileName, section);
    WriteIniStrings(fileName, section, {{"Server", Server},
                                        {"Port", Port},
                                        {"Authentication", Authentication},
                                        {"Username", Username},
                                        {"Database", Database}});
}

void TMsSqlDBLogonOption::LoadFromParams(const QStringList &params)
{
    Username = ParamValue(params, QStringLiteral("mssql_username"), QStringLiteral("username"));
    Password = ParamValue(params, QStringLiteral("mssql_password"), QStringLiteral("password"));
    Server = ParamValue(params, QStringLiteral("mssql_server"), QStringLiteral("server"));
    Port = ParamValue(params, QStringLiteral("mssql_port"), QStringLiteral("port"));
    Database = ParamValue(params, QStringLiteral("mssql_database"), QStringLiteral("database"));
    Authentication = ParamValue(params, QStringLiteral("mssql_auth"), QStringLiteral("auth"), true, false);
}

QString TMsSqlDBLogonOption::GetParamsText() const
{
    return ParamsText({{QStringLiteral("mssql_username"), Username},
                       {QStringLiteral("mssql_password"), Password},
                       {QStringLiteral("mssql_server"), Server},
                       {QStringLiteral("mssql_port"), Port},
                       {QStringLiteral("mssql_database"), Database},
                       {QStringLiteral("mssql_auth"), Authentication}});
}

void TMsSqlDBLogonOption::LoadFromConnection(TUniConnection *connection)
{
    Server = connection->Server();
    Port = connection->Port() == 0 ? QStringLiteral("1433") : QString::number(connection->Port());
    Database = connection->Database();
    Username = connection->Username();
    Password = connection->Password();
    Authentication = SpecificOption(connection, QStringLiteral("Authentication")) == QLatin1String("auServer")
                         ? kServerAuth
                         : QStringLiteral("Windows Authentication");
}

void TMsSqlDBLogonOption::ApplyToConnection(TUniConnection *connection)
{
    connection->SetServer(Server);
    connection->SetPort(PortOr(Port, 1433));
    connection->SetDatabase(Database);
    if (Authentication == kServerAuth || Authentication == QLatin1String("server")) {
        SetSpecificOption(connection, QStringLiteral("Authentication"), QStringLiteral("auServer"));
        connection->SetUsername(Username);
        connection->SetPassword(Password);
    } else {
        SetSpecificOption(connection, QStringLiteral("Authentication"), QStringLiteral("auWindows"));
        connection->SetUsername(QString());
        connection->SetPassword(QString());
    }
}
