/*
 * Keeps the Oracle logon settings and moves them between saved keys, command-line parameters,
 * parameter text and a TUniConnection. The server is held either as a bare Database alias under
 * Protocol "OCI Connect" or as Server, Port and Database under another protocol; GetServerText and
 * ParseServerText convert between these fields and one host:port:SID text. LoadFromConnection
 * reads a connection back into the fields, and ApplyToConnection writes them out, mapping Mode and
 * UseUnicode to the connection's specific options.
 */
#include "db/adapters/oracle/UOracleDBLogonOption.h"

#include "db/UDBUtil.h"
#include "platform/URttiUtil.h"
#include "platform/dac/UniConnection.h"

QV_REGISTER_CLASS(UOracleDBLogonOption, TOracleDBLogonOption)

QString TOracleDBLogonOption::GetDBType() const
{
    return QStringLiteral("Oracle");
}

bool TOracleDBLogonOption::Validate()
{
    return RequireFilled({{Username, "Please enter Username."},
                          {Password, "Please enter Password."},
                          {Database, "Please select or input Database"}});
}

QList<TDBLogonOption::TSavedKey> TOracleDBLogonOption::SavedKeys()
{
    // Port is the only saved key with a default, "1521".
    return {{QStringLiteral("Username"), &Username}, {QStringLiteral("Protocol"), &Protocol},
            {QStringLiteral("Server"), &Server},     {QStringLiteral("Port"), &Port, QStringLiteral("1521")},
            {QStringLiteral("Database"), &Database}, {QStringLiteral("Mode"), &Mode}};
}

// Protocol, Server and Port have no parameters: the database key carries the
// whole server text.
QList<TDBLogonOption::TParamKey> TOracleDBLogonOption::ParamKeys()
{
    return {{QStringLiteral("oracle_username"), QStringLiteral("username"), &Username},
            {QStringLiteral("oracle_password"), QStringLiteral("password"), &Password},
            {QStringLiteral("oracle_database"), QStringLiteral("database"), &Database},
            {QStringLiteral("oracle_mode"), QStringLiteral("mode"), &Mode, true, false},
            {QStringLiteral("oracle_unicode"), QStringLiteral("unicode"), &UseUnicode, true, false,
             QStringLiteral("False")}};
}

void TOracleDBLogonOption::LoadFromParams(const QStringList &params)
{
    // The base loader fills the fields first; then "db1:1521:ORCL", with two colons, keeps
    // Protocol as it was, while "ORCL", with none, switches it to OCI Connect.
    TDBLogonOption::LoadFromParams(params);
    // The command line names the database alone: a host:port:SID text or a
    // net service alias. An alias must reach the connection as it is, not
    // glued to host and port settings the command line never gave.
    if (Database.count(QLatin1Char(':')) < 2)
        Protocol = QStringLiteral("OCI Connect");
}

QString TOracleDBLogonOption::GetParamsText() const
{
    // The database parameter carries the whole server text, so a TCP/IP logon of Server db1, Port
    // 1521 and Database ORCL is written as "db1:1521:ORCL".
    return ParamsText({{QStringLiteral("oracle_username"), Username},
                       {QStringLiteral("oracle_password"), Password},
                       {QStringLiteral("oracle_database"), GetServerText()},
                       {QStringLiteral("oracle_mode"), Mode},
                       {QStringLiteral("oracle_unicode"), UseUnicode}});
}

QString TOracleDBLogonOption::GetServerText() const
{
    if (Protocol != QLatin1String("OCI Connect"))
        return Server + QLatin1Char(':') + Port + QLatin1Char(':') + Database;
    return Database;
}

void TOracleDBLogonOption::ParseServerText(const QString &text)
{
    Server.clear();
    Port.clear();
    Database.clear();
    // Clearing first keeps fields of an earlier logon from surviving. A text with no colon is an
    // alias; otherwise parts.value yields empty for missing parts, so "db1:1521" leaves Database
    // empty, and parts past the third are dropped.
    if (!text.contains(QLatin1Char(':'))) {
        Protocol = QStringLiteral("OCI Connect");
        Database = text;
        return;
    }
    Protocol = QStringLiteral("TCP/IP Connect");
    const QStringList parts = text.split(QLatin1Char(':'));
    Server = parts.value(0);
    Port = parts.value(1);
    Database = parts.value(2);
}

void TOracleDBLogonOption::LoadFromConnection(TUniConnection *connection)
{
    Username = connection->Username();
    Password = connection->Password();
    ParseServerText(connection->Server());
    UseUnicode = SpecificOption(connection, QStringLiteral("UseUnicode"));
    const QString mode = SpecificOption(connection, QStringLiteral("ConnectMode"));
    // ConnectMode values other than cmSysDBA and cmSysOper, an empty one included, read as
    // "normal".
    Mode = mode == QLatin1String("cmSysDBA") ? QStringLiteral("sysdba")
        : mode == QLatin1String("cmSysOper") ? QStringLiteral("sysoper")
                                             : QStringLiteral("normal");
}

void TOracleDBLogonOption::ApplyToConnection(TUniConnection *connection)
{
    // A host:port:SID text names its port: checked as any port, before the
    // connection takes anything.
    const QString server = Database.count(QLatin1Char(':')) >= 2 ? Database : GetServerText();
    if (server.count(QLatin1Char(':')) >= 2)
        ParsePort(server.section(QLatin1Char(':'), 1, 1), 1521);
    connection->SetUsername(Username);
    connection->SetPassword(Password);
    connection->SetServer(server);
    // The connection lives for the run: an alias after a direct logon must
    // not keep the earlier "Direct" (an empty value removes the option).
    SetSpecificOption(connection, QStringLiteral("Direct"),
                      connection->Server().count(QLatin1Char(':')) >= 2 ? QStringLiteral("True") : QString());
    SetSpecificOption(connection, QStringLiteral("UseUnicode"), UseUnicode);
    // CharLength is "0" when UseUnicode is "true" in any letter case, and "1" for any other value,
    // "False" or empty included.
    SetSpecificOption(connection, QStringLiteral("CharLength"),
                      UseUnicode.toLower() == QLatin1String("true") ? QStringLiteral("0") : QStringLiteral("1"));
    const QString mode = Mode.toLower();
    // Mode is matched without case, so "SYSDBA" gives cmSysDBA; an unknown mode gives cmNormal,
    // the reverse of LoadFromConnection's mapping.
    SetSpecificOption(connection, QStringLiteral("ConnectMode"),
                      mode == QLatin1String("sysdba")        ? QStringLiteral("cmSysDBA")
                          : mode == QLatin1String("sysoper") ? QStringLiteral("cmSysOper")
                                                             : QStringLiteral("cmNormal"));
}
