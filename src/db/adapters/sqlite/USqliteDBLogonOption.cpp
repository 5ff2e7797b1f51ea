/*
 * Holds an SQLite logon as a database file, a password and a UseUnicode flag, and copies them to
 * and from a connection. Database is the only saved key. BeforeConnect fixes two provider options
 * on each connection, whatever the stored values.
 */
#include "db/adapters/sqlite/USqliteDBLogonOption.h"

#include "platform/URttiUtil.h"
#include "platform/dac/UniConnection.h"

QV_REGISTER_CLASS(USqliteDBLogonOption, TSqliteDBLogonOption)

QString TSqliteDBLogonOption::GetDBType() const
{
    return QStringLiteral("Sqlite");
}

bool TSqliteDBLogonOption::Validate()
{
    return RequirePath(Database, "Please choose Sqlite file.", false);
}

QList<TDBLogonOption::TSavedKey> TSqliteDBLogonOption::SavedKeys()
{
    return {{QStringLiteral("Database"), &Database}};
}

QList<TDBLogonOption::TParamKey> TSqliteDBLogonOption::ParamKeys()
{
    return {{QStringLiteral("sqlite_database"), QStringLiteral("database"), &Database},
            {QStringLiteral("sqlite_password"), QStringLiteral("password"), &Password},
            {QStringLiteral("sqlite_unicode"), QString(), &UseUnicode, true, false, QStringLiteral("False")}};
}

void TSqliteDBLogonOption::LoadFromConnection(TUniConnection *connection)
{
    Database = connection->Database();
    Password = connection->Password();
    // UseUnicode travels as a provider-specific option, not a connection property;
    // ApplyToConnection writes it back the same way.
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
