/*
 * Maps a SQL Server logon between saved keys, command-line parameters and a connection. The
 * Authentication text chooses between SQL Server and Windows authentication.
 */
#include "db/adapters/mssql/UMsSqlDBLogonOption.h"

#include "platform/URegistry.h"
#include "platform/URttiUtil.h"
#include "platform/dac/UniConnection.h"

QV_REGISTER_CLASS(UMsSqlDBLogonOption, TMsSqlDBLogonOption)

namespace {
// Must equal the text stored in Authentication for server logons. When applied, any other text
// except "server" is treated as Windows authentication.
const QString kServerAuth = QStringLiteral("SQL Server Authentication");
}

QString TMsSqlDBLogonOption::GetDBType() const
{
    return QStringLiteral("SQL Server");
}

bool TMsSqlDBLogonOption::Validate()
{
    // The checks run in order and stop at the first empty field; the port is checked only once all
    // three are filled.
    return RequireFilled({{Server, "Please choose Server."},
                          {Database, "Please choose Database."},
                          {Authentication, "Please choose Authentication."}})
        && RequirePort(Port);
}

QList<TDBLogonOption::TSavedKey> TMsSqlDBLogonOption::SavedKeys()
{
    // Port falls back to "1433" when nothing was saved.
    return {{QStringLiteral("Server"), &Server},
            {QStringLiteral("Port"), &Port, QStringLiteral("1433")},
            {QStringLiteral("Authentication"), &Authentication},
            {QStringLiteral("Username"), &Username},
            {QStringLiteral("Database"), &Database}};
}

void TMsSqlDBLogonOption::SaveToRegistry(const QString &serverName)
{
    // The base save runs first, so the blanks written below overwrite the credentials it stored.
    TDBLogonOption::SaveToRegistry(serverName);
    if (Authentication == kServerAuth)
        return;
    // A Windows-authentication logon keeps no credentials (an INI section
    // keeps the user all the same).
    TRegistry reg;
    if (reg.OpenKey(GetServerKey(serverName), true, true)) {
        reg.WriteString(QStringLiteral("Username"), QString());
        reg.WriteString(QStringLiteral("Password"), QString());
        reg.WriteBool(QStringLiteral("Save Password"), false);
        reg.Flush();
    }
}

// "mssql_auth" is lower-cased ("server" picks SQL Server authentication);
// the plain "auth" keeps its letter case. No unicode value.
QList<TDBLogonOption::TParamKey> TMsSqlDBLogonOption::ParamKeys()
{
    return {{QStringLiteral("mssql_username"), QStringLiteral("username"), &Username},
            {QStringLiteral("mssql_password"), QStringLiteral("password"), &Password},
            {QStringLiteral("mssql_server"), QStringLiteral("server"), &Server},
            {QStringLiteral("mssql_port"), QStringLiteral("port"), &Port},
            {QStringLiteral("mssql_database"), QStringLiteral("database"), &Database},
            {QStringLiteral("mssql_auth"), QStringLiteral("auth"), &Authentication, true, false}};
}

void TMsSqlDBLogonOption::LoadFromConnection(TUniConnection *connection)
{
    Server = connection->Server();
    // A port of 0 is shown as "1433".
    Port = connection->Port() == 0 ? QStringLiteral("1433") : QString::number(connection->Port());
    Database = connection->Database();
    Username = connection->Username();
    Password = connection->Password();
    // Only the option "auServer" maps to server authentication; any other value, including an
    // empty one, reads as Windows authentication.
    Authentication = SpecificOption(connection, QStringLiteral("Authentication")) == QLatin1String("auServer")
        ? kServerAuth
        : QStringLiteral("Windows Authentication");
}

void TMsSqlDBLogonOption::ApplyToConnection(TUniConnection *connection)
{
    connection->SetServer(Server);
    connection->SetPort(PortOr(Port, 1433));
    connection->SetDatabase(Database);
    // "server" is the lower-cased value of the mssql_auth parameter, so both the saved text and
    // the parameter select server authentication.
    if (Authentication == kServerAuth || Authentication == QLatin1String("server")) {
        SetSpecificOption(connection, QStringLiteral("Authentication"), QStringLiteral("auServer"));
        connection->SetUsername(Username);
        connection->SetPassword(Password);
    } else {
        SetSpecificOption(connection, QStringLiteral("Authentication"), QStringLiteral("auWindows"));
        // Windows authentication clears the user and password on the connection, so values from an
        // earlier apply do not stay behind.
        connection->SetUsername(QString());
        connection->SetPassword(QString());
    }
}
