/*
 * Access logon settings move a file path, user name, password and Unicode flag between saved
 * logons, command-line parameters and the connection. ApplyToConnection also picks the driver
 * version from the file's extension.
 */
#include "db/adapters/access/UAccessDBLogonOption.h"

#include "platform/URttiUtil.h"
#include "platform/dac/UniConnection.h"

#include <QFileInfo>

QV_REGISTER_CLASS(UAccessDBLogonOption, TAccessDBLogonOption)

QString TAccessDBLogonOption::GetDBType() const
{
    return QStringLiteral("Access");
}

bool TAccessDBLogonOption::Validate()
{
    return RequirePath(Database, "Please choose Access file.", false);
}

QList<TDBLogonOption::TSavedKey> TAccessDBLogonOption::SavedKeys()
{
    // The password is not among the saved keys, so a saved logon keeps only the user name and the
    // file.
    return {{QStringLiteral("Username"), &Username}, {QStringLiteral("Database"), &Database}};
}

QList<TDBLogonOption::TParamKey> TAccessDBLogonOption::ParamKeys()
{
    // Each entry pairs a prefixed key with a plain one. The Unicode flag has only its prefixed
    // key, and the password can be given here even though it is never saved.
    return {{QStringLiteral("access_username"), QStringLiteral("username"), &Username},
            {QStringLiteral("access_password"), QStringLiteral("password"), &Password},
            {QStringLiteral("access_database"), QStringLiteral("database"), &Database},
            {QStringLiteral("access_unicode"), QString(), &UseUnicode, true, false, QStringLiteral("False")}};
}

void TAccessDBLogonOption::LoadFromConnection(TUniConnection *connection)
{
    Database = connection->Database();
    Username = connection->Username();
    Password = connection->Password();
    // UseUnicode is read and written as a driver-specific option, not a plain connection property.
    UseUnicode = SpecificOption(connection, QStringLiteral("UseUnicode"));
}

void TAccessDBLogonOption::ApplyToConnection(TUniConnection *connection)
{
    connection->SetDatabase(Database);
    connection->SetUsername(Username);
    connection->SetPassword(Password);
    SetSpecificOption(connection, QStringLiteral("UseUnicode"), UseUnicode);
    // A .accdb file, in any case, gets dvAccdb, and any other extension, such as .mdb, gets
    // dvAuto. TAccessCreator uses the same test to choose ACE over Jet.
    SetSpecificOption(connection, QStringLiteral("DriverVersion"),
                      QFileInfo(Database).suffix().toLower() == QLatin1String("accdb") ? QStringLiteral("dvAccdb")
                                                                                       : QStringLiteral("dvAuto"));
}
