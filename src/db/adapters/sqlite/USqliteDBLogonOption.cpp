#include "db/adapters/sqlite/USqliteDBLogonOption.h"

#include "db/URttiUtil.h"
#include "platform/dac/UniConnection.h"

#include <QFileInfo>

QV_REGISTER_CLASS(USqliteDBLogonOption, TSqliteDBLogonOption)

QString TSqliteDBLogonOption::GetDBType() const { return QStringLiteral("Sqlite"); }

bool TSqliteDBLogonOption::Validate()
{
    if (Database.isEmpty()) {
        ValidationMessage = QStringLiteral("Please choose Sqlite file.");
        return false;
    }
    if (!QFileInfo(Database).isFile()) {
        ValidationMessage = QStringLiteral("File ") + Database + QStringLiteral(" not exists.");
        return false;
    }
    return true;
}

void TSqliteDBLogonOption::LoadFromRegistry(const QString &serverName)
{
    TDBLogonOption::LoadFromRegistry(serverName);
    ReadRegStrings(serverName, {{"Database", &Database}});
}

void TSqliteDBLogonOption::SaveToRegistry(const QString &serverName)
{
    TDBLogonOption::SaveToRegistry(serverName);
    WriteRegStrings(serverName, {{"Database", Database}});
}

void TSqliteDBLogonOption::LoadFromIni(const QString &fileName, const QString &section)
{
    TDBLogonOption::LoadFromIni(fileName, section);
    ReadIniStrings(fileName, section, {{"Database", &Database, {}}});
}

void TSqliteDBLogonOption::SaveToIni(const QString &fileName, const QString &section)
{
    TDBLogonOption::SaveToIni(fileName, section);
    WriteIniStrings(fileName, section, {{"Database", Database}});
}

void TSqliteDBLogonOption::LoadFromParams(const QStringList &params)
{
    Database = ParamValue(params, QStringLiteral("sqlite_database"), QStringLiteral("database"));
    Password = ParamValue(params, QStringLiteral("sqlite_password"), QStringLiteral("password"));
    UseUnicode = ParamValue(params, QStringLiteral("sqlite_unicode"), QString(), true, false, QStringLiteral("False"));
}

QString TSqliteDBLogonOption::GetParamsText() const
{
    return ParamsText({{QStringLiteral("sqlite_database"), Database},
                       {QStringLiteral("sqlite_password"), Password},
                       {QStringLiteral("sqlite_unicode"), UseUnicode}});
}

void TSqliteDBLogonOption::LoadFromConnection(TUniConnection *connection)
{
    Database = connection->Database();
    Password = connection->Password();
    UseUnicode = SpecificOption(connection, QStringLiteral("UseUnicode"));
}

void TSqliteDBLogonOption::ApplyToConnection(TUniConnection *connection)
{
    connection->SetDatabase(Database);
    connection->SetPassword(Password);
    SetSpecificOption(connection, QStringLiteral("UseUnicode"), UseUnicode);
}

void TSqliteDBLogonOption::BeforeConnect(TUniConnection *connection)
{
    SetSpecificOption(connection, QStringLiteral("Direct"), QStringLiteral("True"));
    SetSpecificOption(connection, QStringLiteral("NativeDate"), QStringLiteral("False"));
}
