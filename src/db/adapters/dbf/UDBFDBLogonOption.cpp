/*
 * Maps a DBF folder logon between its saved keys, command-line parameters and a connection.
 * LoadFromConnection and ApplyToConnection copy the same database, user, password, DBFFormat and
 * UseUnicode values each way, and only apply writes Direct.
 */
#include "db/adapters/dbf/UDBFDBLogonOption.h"

#include "platform/URttiUtil.h"
#include "platform/dac/UniConnection.h"

QV_REGISTER_CLASS(UDBFDBLogonOption, TDBFDBLogonOption)

QString TDBFDBLogonOption::GetDBType() const
{
    return QStringLiteral("DBF");
}

bool TDBFDBLogonOption::Validate()
{
    // Database holds the folder path; a missing one stops validation with the given message.
    return RequirePath(Database, "Please choose DBF path.", true);
}

QString TDBFDBLogonOption::GetDescription() const
{
    // Adds the file format to the base description, giving for example ", DBFFormat: dfdBaseVII"
    // for the saved default.
    return TDBLogonOption::GetDescription() + QStringLiteral(", DBFFormat: ") + DBFFormat;
}

QList<TDBLogonOption::TSavedKey> TDBFDBLogonOption::SavedKeys()
{
    // DBFFormat falls back to "dfdBaseVII" when nothing was saved. The password and UseUnicode are
    // not among the saved keys.
    return {{QStringLiteral("Username"), &Username},
            {QStringLiteral("Database"), &Database},
            {QStringLiteral("DBFFormat"), &DBFFormat, QStringLiteral("dfdBaseVII")}};
}

// No plain keys: a bare "database=" belongs to the other types.
QList<TDBLogonOption::TParamKey> TDBFDBLogonOption::ParamKeys()
{
    return {{QStringLiteral("dbf_username"), QString(), &Username},
            {QStringLiteral("dbf_password"), QString(), &Password},
            {QStringLiteral("dbf_database"), QString(), &Database},
            {QStringLiteral("dbf_format"), QString(), &DBFFormat},
            {QStringLiteral("dbf_unicode"), QString(), &UseUnicode, true, false, QStringLiteral("False")}};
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
    // Direct is set to True on every apply, and LoadFromConnection never reads it back.
    SetSpecificOption(connection, QStringLiteral("Direct"), QStringLiteral("True"));
}
