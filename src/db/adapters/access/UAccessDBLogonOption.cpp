#include "db/adapters/access/UAccessDBLogonOption.h"

#include "db/URttiUtil.h"
#include "platform/dac/UniConnection.h"

#include <QFileInfo>

QV_REGISTER_CLASS(UAccessDBLogonOption, TAccessDBLogonOption)

QString TAccessDBLogonOption::GetDBType() const { return QStringLiteral("Access"); }

bool TAccessDBLogonOption::Validate()
{
    if (Database.isEmpty()) {
        ValidationMessage = QStringLiteral("Please choose Access file.");
        return false;
    }
    if (!QFileInfo(Database).isFile()) {
        ValidationMessage = QStringLiteral("File ") + Database + QStringLiteral(" not exists.");
        return false;
    }
    return true;
}

void TAccessDBLogonOption::LoadFromRegistry(const QString &serverName)
{
    TDBLogonOption::LoadFromRegistry(serverName);
    ReadRegStrings(serverName, {{"Username", &Username}, {"Database", &Database}});
}

void TAccessDBLogonOption::SaveToRegistry(const QString &serverName)
{
    TDBLogonOption::SaveToRegistry(serverName);
    WriteRegStrings(serverName, {{"Username", Username}, {"Database", Database}});
}

void TAccessDBLogonOption::LoadFromIni(const QString &fileName, const QString &section)
{
    TDBLogonOption::LoadFromIni(fileName, section);
    ReadIniStrings(fileName, section, {{"Username", &Username, {}}, {"Database", &Database, {}}});
}

void TAccessDBLogonOption::SaveToIni(const QString &fileName, const QString &section)
{
    TDBLogonOption::SaveToIni(fileName, section);
    WriteIniStrings(fileName, section, {{"Username", Username}, {"Database", Database}});
}

void TAccessDBLogonOption::LoadFromParams(const QStringList &params)
{
    Username = ParamValue(params, QStringLiteral("access_username"), QStringLiteral("username"));
    Password = ParamValue(params, QStringLiteral("access_password"), QStringLiteral("password"));
    Database = ParamValue(params, QStringLiteral("access_database"), QStringLiteral("database"));
    UseUnicode = ParamValue(params, QStringLiteral("access_unicode"), QString(), true, false, QStringLiteral("False"));
}

QString TAccessDBLogonOption::GetParamsText() const
{
    return ParamsText({{QStringLiteral("access_username"), Username},
                       {QStringLiteral("access_password"), Password},
                       {QStringLiteral("access_database"), Database},
                       {QStringLiteral("access_unicode"), UseUnicode}});
}

void TAccessDBLogonOption::LoadFromConnection(TUniConnection *connection)
{
    Database = connection->Database();
    Username = connection->Username();
    Password = connection->Password();
    UseUnicode = SpecificOption(connection, QStringLiteral("UseUnicode"));
}

void TAccessDBLogonOption::ApplyToConnection(TUniConnection *connection)
{
    connection->SetDatabase(Database);
    connection->SetUsername(Username);
    connection->SetPassword(Password);
    SetSpecificOption(connection, QStringLiteral("UseUnicode"), UseUnicode);
    SetSpecificOption(connection, QStringLiteral("DriverVersion"),
                      QFileInfo(Database).suffix().toLower() == QLatin1String("accdb") ? QStringLiteral("dvAccdb")
                                                                                       : QStringLiteral("dvAuto"));
}
