/*
 * Builds the SQL Server logon form and moves its controls to and from a TMsSqlDBLogonOption. The
 * authentication choice decides whether the username, password and save-password box can be
 * edited. The database box gets its list from the server through DatabaseDropDown each time it
 * drops down. Empty port text is saved as 1433.
 */
#include "ui/logon/UMsSqlLogonForm.h"

#include "db/adapters/mssql/UMsSqlDBDictionary.h"
#include "db/adapters/mssql/UMsSqlDBLogonOption.h"
#include "gui/UCommandGuard.h"
#include "gui/UFormControls.h"

#include <QCheckBox>
#include <QLineEdit>

TMsSqlLogonForm::TMsSqlLogonForm(QWidget *parent) : TDBLogonForm(parent)
{
    setObjectName(QStringLiteral("MsSqlLogonForm"));
    setWindowTitle(QStringLiteral("SQL Server Logon"));
    cbbRecentDatabases = AddRecentDatabasesRow();
    edServer = AddEdit(QStringLiteral("Server"), QStringLiteral("edServer"), QStringLiteral("127.0.0.1"));
    edtPort = AddIntEdit(QStringLiteral("Port"), QStringLiteral("edtPort"), QStringLiteral("1433"));
    cbbAuthentication = new QComboBox(this);
    cbbAuthentication->setObjectName(QStringLiteral("cbbAuthentication"));
    cbbAuthentication->setEditable(true);
    cbbAuthentication->addItems(
        {QStringLiteral("Windows Authentication"), QStringLiteral("SQL Server Authentication")});
    cbbAuthentication->setCurrentIndex(0);
    AddRow(QStringLiteral("Authentication"), cbbAuthentication);
    edUsername = AddEdit(QStringLiteral("Username"), QStringLiteral("edUsername"));
    edPassword = AddPasswordRow(QStringLiteral("Password"), QStringLiteral("edPassword"));
    // AddPasswordRow creates its check box under the default name "chkSavePassword", so the box is
    // found by that name.
    chkSavePassword = findChild<QCheckBox *>(QStringLiteral("chkSavePassword"));
    cbbDatabase = AddDatabaseBox(this, QStringLiteral("master"));
    AddConnectControls();
    // This is run directly because the enabled states must match index 0 before any change signal
    // has fired.
    cbbAuthenticationChange();
    GuardedConnect(cbbAuthentication, &QComboBox::currentIndexChanged, this, [this] { cbbAuthenticationChange(); });
    GuardedConnect(cbbDatabase, &TDropDownComboBox::dropDown, this, [this] { cbbDatabaseDropDown(); });
    resize(394, 315);
}

void TMsSqlLogonForm::InitForm()
{
    LoadRecentDatabasesOrDefaults([this] { SetDefaults(); });
}

void TMsSqlLogonForm::SetDefaults()
{
    edServer->setText(QStringLiteral("localhost"));
}

bool TMsSqlLogonForm::ValidateInput()
{
    return ValidateServer(edServer) && ValidatePort(edtPort);
}

void TMsSqlLogonForm::cbbAuthenticationChange()
{
    // Windows authentication takes the signed-on user: no name or password.
    const bool sqlServerLogin = cbbAuthentication->currentIndex() != 0;
    edUsername->setEnabled(sqlServerLogin);
    edPassword->setEnabled(sqlServerLogin);
    chkSavePassword->setEnabled(sqlServerLogin);
}

void TMsSqlLogonForm::LoadFromOption()
{
    auto *option = OptionAs<TMsSqlDBLogonOption>();
    edUsername->setText(option->Username);
    edPassword->setText(option->Password);
    edServer->setText(option->Server);
    edtPort->setText(PortText(option->Port, 1433));
    cbbDatabase->setEditText(option->Database);
    // The option holds the item's text. If the saved text matches neither item, findText gives -1
    // and nothing is selected. Because -1 is not 0, the call below then treats the logon as SQL
    // Server authentication.
    cbbAuthentication->setCurrentIndex(cbbAuthentication->findText(option->Authentication, Qt::MatchExactly));
    // This is called directly so the enabled states follow the loaded value even when the index
    // did not change and no signal fired.
    cbbAuthenticationChange();
    chkSavePassword->setChecked(option->SavePassword);
}

void TMsSqlLogonForm::SaveToOption()
{
    auto *option = OptionAs<TMsSqlDBLogonOption>();
    option->Username = edUsername->text();
    option->Password = edPassword->text();
    option->Server = edServer->text();
    // Empty port text becomes "1433" here, so the saved logon names the port it used.
    option->Port = PortOptionText(edtPort, 1433);
    option->Database = cbbDatabase->currentText();
    option->Authentication = cbbAuthentication->currentText();
    option->SavePassword = chkSavePassword->isChecked();
}

void TMsSqlLogonForm::cbbDatabaseDropDown()
{
    // The dictionary is built on the connection that DatabaseDropDown hands in, which has no
    // database set.
    DatabaseDropDown(cbbDatabase, [](TUniConnection *connection) {
        TMsSqlDBDictionary dictionary;
        dictionary.SetConnection(connection);
        return dictionary.GetDatabaseNames();
    });
}
