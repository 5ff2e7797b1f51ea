#include "db/adapters/dbf/UDBFDBLogonOption.h"

#include "db/URttiUtil.h"
#include "platform/dac/UniConnection.h"

#include <QFileInfo>

QV_REGISTER_CLASS(UDBFDBLogonOption, TDBFDBLogonOption)

QString TDBFDBLogonOption::GetDBType() const { return QStringLiteral("DBF"); }

bool TDBFDBLogonOption::Validate()
{
    if (Database.isEmpty()) {
        ValidationMessage = QStringLiteral("Please choose DBF path.");
        return false;
    }
    if (!QFileInfo(Database).isDir()) {
        ValidationMessage = QStringLiteral("Path ") + Database + QStringLiteral(" not exists.");
        return false;
    }
    return true;
}

QString TDBFDBLogonOption::GetDescription() const
{
    return TDBLogonOption::GetDescription() + QStringLiteral(", DBFFormat: ") + DBFFormat;
}

void TDBFDBLogonOption::LoadFromRegistry(const QString &serverName)
{
    TDBLogonOption::LoadFromRegistry(serverName);
    ReadRegStrings(serverName, {{"Username", &Username}, {"Database", &Database}, {"DBFFormat", &DBFFormat}});
}

void TDBFDBLogonOption::SaveToRegistry(const QString &serverName)
{
    TDBLogonOption::SaveToRegistry(serverName);
    WriteRegStrings(serverName, {{"Username", Username}, {"Database", Database}, {"DBFFormat", DBFFormat}});
}

void TDBFDBLogonOption::LoadFromIni(const QString &fileName, const QString &section)
{
    TDBLogonOption::LoadFromIni(fileName, section);
    ReadIniStrings(fileName, section,
                   {{"Username", &Username, {}},
                    {"Database", &Database, {}},
                    {"DBFFormat", &DBFFormat, QStringLiteral("dfdBaseVII")}});
}

void TDBFDBLogonOption::SaveToIni(const QString &fileName, const QString &section)
{
    TDBLogonOption::SaveToIni(fileName, section);
    WriteIniStrings(fileName, section, {{"Username", Username}, {"Database", Database}, {"DBFFormat", DBFFormat}});
}

void TDBFDBLogonOption::LoadFromParams(const QStringList &params)
{
    Username = ParamValue(params, QStringLiteral("dbf_username"), QString());
    Password = ParamValue(params, QStringLiteral("dbf_password"), QString());
    Database = ParamValue(params, QStringLiteral("dbf_database"), QString());
    DBFFormat = ParamValue(params, QStringLiteral("dbf_format"), QString());
    UseUnicode = ParamValue(params, QStringLiteral("dbf_unicode"), QString(), true, false, QStringLiteral("False"));
}

QString TDBFDBLogonOption::GetParamsText() const
{
    return ParamsText({{QStringLiteral("dbf_username"), Username},
                       {QStringLiteral("dbf_password"), Password},
                       {QStringLiteral("dbf_database"), Database},
                       {QStringLiteral("dbf_format"), DBFFormat},
                       {QStringLiteral("dbf_unicode"), UseUnicode}});
}

void TDBFDBLogonOption::LoadFromConnection(TUniConnection *connection)
{
    Database = connection->Database();
    Username = connection->Username();
    Password = connection->Password();
    DBFFormat = SpecificOption(connection, QStringLiteral("DBFFormat"));
    UseUnicode = SpecificOption(connection, QStringLiteral("UseUnicode"));
}

void TDBFDBLogonOption::ApplyToConnection(TUniConnection *connection)
{
    connection->SetDatabase(Database);
    connection->SetUsername(Username);
    connection->SetPassword(Password);
    SetSpecificOption(connection, QStringLiteral("DBFFormat"), DBFFormat);
    SetSpecificOption(connection, QStringLiteral("UseUnicode"), UseUnicode);
    SetSpecificOption(connection, QStringLiteral("Direct"), QStringLiteral("True"));
}
