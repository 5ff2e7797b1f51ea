#include "db/adapters/odbc/UODBCDBLogonOption.h"

#include "db/URttiUtil.h"
#include "platform/dac/UniConnection.h"

QV_REGISTER_CLASS(UODBCDBLogonOption, TODBCDBLogonOption)

QString TODBCDBLogonOption::GetDBType() const { return QStringLiteral("ODBC"); }

bool TODBCDBLogonOption::Validate()
{
    if (Username.isEmpty()) {
        ValidationMessage = QStringLiteral("Please enter Username.");
        return false;
    }
    if (Password.isEmpty()) {
        ValidationMessage = QStringLiteral("Please enter Password.");
        return false;
    }
    if (Server.isEmpty()) {
        ValidationMessage = QStringLiteral("Please enter Server.");
        return false;
    }
    return true;
}

void TODBCDBLogonOption::LoadFromRegistry(const QString &serverName)
{
    TDBLogonOption::LoadFromRegistry(serverName);
    ReadRegStrings(serverName, {{"Username", &Username}, {"Server", &Server}});
}

void TODBCDBLogonOption::SaveToRegistry(const QString &serverName)
{
    TDBLogonOption::SaveToRegistry(serverName);
    WriteRegStrings(serverName, {{"Username", Username}, {"Server", Server}});
}

void TODBCDBLogonOption::LoadFromIni(const QString &fileName, const QString &section)
{
    TDBLogonOption::LoadFromIni(fileName, section);
    ReadIniStrings(fileName, section, {{"Username", &Username, {}}, {"Server", &Server, {}}});
}

void TODBCDBLogonOption::SaveToIni(const QString &fileName, const QString &section)
{
    TDBLogonOption::SaveToIni(fileName, section);
    WriteIniStrings(fileName, section, {{"Username", Username}, {"Server", Server}});
}

void TODBCDBLogonOption::LoadFromParams(const QStringList &params)
{
    Username = ParamValue(params, QStringLiteral("ODBC_username"), QStringLiteral("username"));
    Password = ParamValue(params, QStringLiteral("ODBC_password"), QStringLiteral("password"));
    Server = ParamValue(params, QStringLiteral("ODBC_server"), QStringLiteral("server"));
    UseUnicode = ParamValue(params, QStringLiteral("ODBC_unicode"), QStringLiteral("unicode"), true, true,
                            QStringLiteral("False"));
}

QString TODBCDBLogonOption::GetParamsText() const
{
    return ParamsText({{QStringLiteral("ODBC_username"), Username},
                       {QStringLiteral("ODBC_password"), Password},
                       {QStringLiteral("ODBC_server"), Server},
                       {QStringLiteral("ODBC_unicode"), UseUnicode}});
}

void TODBCDBLogonOption::LoadFromConnection(TUniConnection *connection)
{
    Username = connection->Username();
    Password = connection->Password();
    Server = connection->Server();
    UseUnicode = SpecificOption(connection, QStringLiteral("UseUnicode"));
}

void TODBCDBLogonOption::ApplyToConnection(TUniConnection *connection)
{
    connection->SetUsername(Username);
    connection->SetPassword(Password);
    connection->SetServer(Server);
    SetSpecificOption(connection, QStringLiteral("UseUnicode"), UseUnicode);
}
