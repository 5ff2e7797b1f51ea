/*
 * Builds the PostgreSQL logon form and copies server, port, user, password, database and flags to
 * and from the PostgreSQL logon option. Each drop-down of the database combo asks the server for
 * its database names through a dictionary built on the connection DatabaseDropDown supplies.
 * Connect substitutes the database "postgres" when none is given, then hands over to the base
 * logon. Validation covers only the server and port.
 */
#include "ui/logon/UPostgresLogonForm.h"

#include "db/adapters/postgres/UPostgresDBDictionary.h"
#include "db/adapters/postgres/UPostgresDBLogonOption.h"
#include "gui/UCommandGuard.h"
#include "gui/UFormControls.h"
#include "platform/dac/UniConnection.h"

#include <QCheckBox>
#include <QLineEdit>

TPostgresLogonForm::TPostgresLogonForm(QWidget *parent) : TDBLogonForm(parent)
{
    setObjectName(QStringLiteral("PostgresLogonForm"));
    setWindowTitle(QStringLiteral("PostgreSQL Logon"));
    cbbRecentDatabases = AddRecentDatabasesRow();
    edServer = AddEdit(QStringLiteral("Server"), QStringLiteral("edServer"), QStringLiteral("127.0.0.1"));
    edtPort = AddIntEdit(QStringLiteral("Port"), QStringLiteral("edtPort"), QStringLiteral("5432"));
    edUsername = AddEdit(QStringLiteral("Username"), QStringLiteral("edUsername"));
    edPassword = AddPasswordRow(QStringLiteral("Password"), QStringLiteral("edPassword"));
    chkSavePassword = findChild<QCheckBox *>(QStringLiteral("chkSavePassword"));
    cbbDatabase = AddDatabaseBox(this, QStringLiteral("postgres"));
    chkUseUnicode = AddCheck(QStringLiteral("Use Unicode"), QStringLiteral("chkUseUnicode"), true);
    AddConnectControls();
    // The list is fetched again on each drop-down, so databases created in the meantime show up.
    GuardedConnect(cbbDatabase, &TDropDownComboBox::dropDown, this, [this] { cbbDatabaseDropDown(); });
    resize(394, 328);
}

void TPostgresLogonForm::InitForm()
{
    // SetDefaults is passed as the fallback that LoadRecentDatabasesOrDefaults may call.
    LoadRecentDatabasesOrDefaults([this] { SetDefaults(); });
}

void TPostgresLogonForm::Connect()
{
    // The value is trimmed first, so a database of only spaces, such as "  ", is also replaced by
    // "postgres".
    if (Connection()->Database().trimmed().isEmpty())
        Connection()->SetDatabase(QStringLiteral("postgres"));
    TDBLogonForm::Connect();
}

void TPostgresLogonForm::SetDefaults()
{
    edServer->setText(QStringLiteral("localhost"));
}

bool TPostgresLogonForm::ValidateInput()
{
    return ValidateServer(edServer) && ValidatePort(edtPort);
}

void TPostgresLogonForm::LoadFromOption()
{
    auto *option = OptionAs<TPostgresDBLogonOption>();
    edUsername->setText(option->Username);
    edPassword->setText(option->Password);
    edServer->setText(option->Server);
    // 5432 is passed as the port default both when loading and when saving.
    edtPort->setText(PortText(option->Port, 5432));
    cbbDatabase->setEditText(option->Database);
    chkSavePassword->setChecked(option->SavePassword);
    ShowBool(chkUseUnicode, option->UseUnicode);
}

void TPostgresLogonForm::SaveToOption()
{
    auto *option = OptionAs<TPostgresDBLogonOption>();
    option->Username = edUsername->text();
    option->Password = edPassword->text();
    option->Server = edServer->text();
    option->Port = PortOptionText(edtPort, 5432);
    option->Database = cbbDatabase->currentText();
    option->SavePassword = chkSavePassword->isChecked();
    option->UseUnicode = BoolText(chkUseUnicode);
}

void TPostgresLogonForm::cbbDatabaseDropDown()
{
    // The dictionary is local to the lambda and lives for one lookup on the connection that
    // DatabaseDropDown passes in.
    DatabaseDropDown(cbbDatabase, [](TUniConnection *connection) {
        TPostgresDBDictionary dictionary;
        dictionary.SetConnection(connection);
        return dictionary.GetDatabaseNames();
    });
}
