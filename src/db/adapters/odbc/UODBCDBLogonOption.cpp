/*
 * Carries the ODBC logon fields Username, Password, Server and UseUnicode between saved logons,
 * command-line parameters and a connection. Validate requires the first three to be filled.
 * Password is among the parameter keys but not among the saved keys.
 */
#include "db/adapters/odbc/UODBCDBLogonOption.h"

#include "platform/URttiUtil.h"
#include "platform/dac/UniConnection.h"

QV_REGISTER_CLASS(UODBCDBLogonOption, TODBCDBLogonOption)

QString TODBCDBLogonOption::GetDBType() const
{
    return QStringLiteral("ODBC");
}

bool TODBCDBLogonOption::Validate()
{
    return RequireFilled(
        {{Username, "Please enter Username."}, {Password, "Please enter Password."}, {Server, "Please enter Server."}});
}

QList<TDBLogonOption::TSavedKey> TODBCDBLogonOption::SavedKeys()
{
    return {{QStringLiteral("Username"), &Username}, {QStringLiteral("Server"), &Server}};
}

QList<TDBLogonOption::TParamKey> TODBCDBLogonOption::ParamKeys()
{
    // Each entry pairs an ODBC_-prefixed parameter name and a short name with the field it fills.
    return {
        {QStringLiteral("ODBC_username"), QStringLiteral("username"), &Username},
        {QStringLiteral("ODBC_password"), QStringLiteral("password"), &Password},
        {QStringLiteral("ODBC_server"), QStringLiteral("server"), &Server},
        {QStringLiteral("ODBC_unicode"), QStringLiteral("unicode"), &UseUnicode, true, true, QStringLiteral("False")}};
}

void TODBCDBLogonOption::LoadFromConnection(TUniConnection *connection)
{
    Username = connection->Username();
    Password = connection->Password();
    Server = connection->Server();
    // UseUnicode is not a plain connection property. It is read here as a driver-specific option
    // named "UseUnicode", and ApplyToConnection writes it back under the same name.
    UseUnicode = SpecificOption(connection, QStringLiteral("UseUnicode"));
}

void TODBCDBLogonOption::ApplyToConnection(TUniConnection *connection)
{
    connection->SetUsername(Username);
    connection->SetPassword(Password);
    connection->SetServer(Server);
    SetSpecificOption(connection, QStringLiteral("UseUnicode"), UseUnicode);
}
