/*
 * Builds the MySQL logon form with two tab pages, server fields on one and SSH tunnel fields on
 * the other, and moves them to and from a TMysqlDBLogonOption and its SSH option. Connect runs the
 * base connect. When the server then reports no current database, it picks one with
 * DefaultDatabase, switches to it with USE and writes it into the option and the box. The same
 * schema listing feeds both that choice and the database drop-down.
 */
#include "ui/logon/UMysqlLogonForm.h"

#include "db/adapters/mysql/UMysqlDBDictionary.h"
#include "db/adapters/mysql/UMysqlDBHelper.h"
#include "db/adapters/mysql/UMysqlDBLogonOption.h"
#include "gui/UCommandGuard.h"
#include "gui/UFormControls.h"
#include "platform/dac/UniConnection.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>

namespace {
// The drop-down and ChooseDefaultDatabase both use this helper, each on the connection it is
// given.
QStringList listSchemas(TUniConnection *connection)
{
    TMysqlDBDictionary dictionary;
    dictionary.SetConnection(connection);
    return dictionary.GetSchemas();
}
}

TMysqlLogonForm::TMysqlLogonForm(QWidget *parent) : TDBLogonForm(parent)
{
    setObjectName(QStringLiteral("MysqlLogonForm"));
    setWindowTitle(QStringLiteral("MySQL Logon"));
    cbbRecentDatabases = AddRecentDatabasesRow();

    pgc1 = new QTabWidget(this);
    pgc1->setObjectName(QStringLiteral("pgc1"));
    tsMysql = new QWidget;
    tsMysql->setObjectName(QStringLiteral("tsMysql"));
    tsSSH = new QWidget;
    tsSSH->setObjectName(QStringLiteral("tsSSH"));
    pgc1->addTab(tsMysql, QStringLiteral("MySQL"));
    pgc1->addTab(tsSSH, QStringLiteral("SSH"));
    Rows()->addRow(pgc1);

    // Each page gets its own form layout and passes it as the rows argument, so these rows go on
    // the page and not into Rows().
    auto *server = new QFormLayout(tsMysql);
    edServer =
        AddEdit(QStringLiteral("MySQL Host Address"), QStringLiteral("edServer"), QStringLiteral("localhost"), server);
    edPort = AddIntEdit(QStringLiteral("Port"), QStringLiteral("edPort"), QStringLiteral("3306"), server);
    edUsername = AddEdit(QStringLiteral("Username"), QStringLiteral("edUsername"), {}, server);
    edPassword = AddPasswordRow(QStringLiteral("Password"), QStringLiteral("edPassword"),
                                QStringLiteral("chkSavePassword"), server);
    // The two password rows are told apart only by their check box names, "chkSavePassword" here
    // and "chkSSHSavePassword" below.
    chkSavePassword = findChild<QCheckBox *>(QStringLiteral("chkSavePassword"));
    cbbDatabase = AddDatabaseBox(tsMysql, {}, server);
    chkUseUnicode = AddCheck(QStringLiteral("Use Unicode"), QStringLiteral("chkUseUnicode"), true, server);

    auto *ssh = new QFormLayout(tsSSH);
    chkUseSSH = AddCheck(QStringLiteral("Use SSH Tunneling"), QStringLiteral("chkUseSSH"), false, ssh);
    edSSHHost = AddEdit(QStringLiteral("SSH Host Address"), QStringLiteral("edSSHHost"), {}, ssh);
    seSSHPort = new QSpinBox(tsSSH);
    seSSHPort->setObjectName(QStringLiteral("seSSHPort"));
    // The spin box accepts 0, so ValidateInput refuses values below 1 when SSH is on.
    seSSHPort->setRange(0, 65535);
    seSSHPort->setValue(22);
    AddRow(QStringLiteral("SSH Port"), seSSHPort, ssh);
    edSSHUserName = AddEdit(QStringLiteral("User name"), QStringLiteral("edSSHUserName"), {}, ssh);
    edSSHPassword = AddPasswordRow(QStringLiteral("Password"), QStringLiteral("edSSHPassword"),
                                   QStringLiteral("chkSSHSavePassword"), ssh);
    chkSSHSavePassword = findChild<QCheckBox *>(QStringLiteral("chkSSHSavePassword"));

    AddConnectControls();
    GuardedConnect(cbbDatabase, &TDropDownComboBox::dropDown, this, [this] { cbbDatabaseDropDown(); });
    GuardedConnect(chkUseSSH, &QCheckBox::toggled, this, [this] { chkUseSSHClick(); });
    UpdateSSHControls();
    resize(394, 373);
}

void TMysqlLogonForm::InitForm()
{
    LoadRecentDatabasesOrDefaults([this] { SetDefaults(); });
}

void TMysqlLogonForm::SetDefaults()
{
    edUsername->setText(QStringLiteral("root"));
    edPassword->clear();
    edServer->setText(QStringLiteral("localhost"));
    cbbDatabase->setEditText(QString());
    edPort->setText(QStringLiteral("3306"));
    chkUseUnicode->setChecked(true);
}

void TMysqlLogonForm::Connect()
{
    TDBLogonForm::Connect();
    // This runs only after a successful open with an empty database. A logon that names a database
    // keeps that database.
    if (Connection()->Connected() && Connection()->Database().isEmpty())
        ChooseDefaultDatabase();
}

QString TMysqlLogonForm::DefaultDatabase(const QStringList &names)
{
    // MariaDB keeps its own "sys" schema as well.
    static const QStringList system = {QStringLiteral("information_schema"), QStringLiteral("performance_schema"),
                                       QStringLiteral("mysql"), QStringLiteral("sys")};
    // For example, ["mysql", "sys", "shop"] gives "shop".
    for (const QString &name : names)
        if (!system.contains(name))
            return name;
    // If every name is a system schema, the first one is taken: ["mysql", "sys"] gives "mysql". An
    // empty list gives an empty string.
    return names.isEmpty() ? QString() : names.constFirst();
}

void TMysqlLogonForm::ChooseDefaultDatabase()
{
    const QString name = DefaultDatabase(listSchemas(Connection()));
    // When there is no schema at all, no USE is run. The box below still shows whatever database
    // the connection reports.
    if (!name.isEmpty()) {
        // The connection is open: the choice takes effect by USE.
        Connection()->ExecSQL(QStringLiteral("USE ") + TMysqlDBHelper().QuoteIdentifier(name));
        Connection()->SetDatabase(name);
        // The saved logon carries the database chosen.
        OptionAs<TMysqlDBLogonOption>()->Database = name;
    }
    cbbDatabase->setEditText(Connection()->Database());
}

bool TMysqlLogonForm::refuseOnSSHPage(QWidget *control, const QString &message)
{
    // Switching to the SSH page first puts the refused control on screen before Refuse gives it
    // focus.
    pgc1->setCurrentWidget(tsSSH);
    return Refuse(control, message);
}

bool TMysqlLogonForm::ValidateInput()
{
    // The port is checked whether or not SSH is on. The MySQL page is brought forward because that
    // is where the port edit lives.
    if (!ValidatePort(edPort)) {
        pgc1->setCurrentWidget(tsMysql);
        return false;
    }
    // With tunnelling off, the SSH fields are not checked at all, even when they hold text.
    if (!chkUseSSH->isChecked())
        return true;
    if (edSSHHost->text().trimmed().isEmpty())
        return refuseOnSSHPage(edSSHHost, QStringLiteral("Please input SSH Host Address."));
    if (edSSHUserName->text().trimmed().isEmpty())
        return refuseOnSSHPage(edSSHUserName, QStringLiteral("Please input SSH Username."));
    // A password made only of spaces counts as empty and is refused.
    if (edSSHPassword->text().trimmed().isEmpty())
        return refuseOnSSHPage(edSSHPassword, QStringLiteral("Please input SSH Password."));
    if (seSSHPort->value() < 1)
        return refuseOnSSHPage(
            seSSHPort,
            QStringLiteral("The SSH port \"%1\" is not a whole number from 1 to 65535.").arg(seSSHPort->value()));
    return true;
}

void TMysqlLogonForm::LoadFromOption()
{
    auto *option = OptionAs<TMysqlDBLogonOption>();
    edUsername->setText(option->Username);
    edPassword->setText(option->Password);
    edServer->setText(option->Server);
    cbbDatabase->setEditText(option->Database);
    // IntText raises EConvertError when the saved port is not an integer, so such a logon fails to
    // load. The SQL Server form uses PortText instead, which falls back to a default.
    edPort->setText(IntText(option->Port));
    chkSavePassword->setChecked(option->SavePassword);
    ShowBool(chkUseUnicode, option->UseUnicode);
    chkUseSSH->setChecked(option->UseSSH);
    const TSSHConnectionOption *ssh = option->SSHOption();
    edSSHHost->setText(ssh->SSHHost);
    seSSHPort->setValue(ssh->SSHPort);
    edSSHUserName->setText(ssh->SSHUserName);
    edSSHPassword->setText(ssh->SSHPassword);
    chkSSHSavePassword->setChecked(ssh->SSHSavePassword);
    UpdateSSHControls(); // also when the tick did not change
}

void TMysqlLogonForm::SaveToOption()
{
    auto *option = OptionAs<TMysqlDBLogonOption>();
    option->Username = edUsername->text();
    option->Password = edPassword->text();
    option->Server = edServer->text();
    option->Database = cbbDatabase->currentText();
    // Empty port text becomes "3306".
    option->Port = PortOptionText(edPort, 3306);
    option->SavePassword = chkSavePassword->isChecked();
    option->UseUnicode = BoolText(chkUseUnicode);
    option->UseSSH = chkUseSSH->isChecked();
    TSSHConnectionOption *ssh = option->SSHOption();
    ssh->SSHHost = edSSHHost->text();
    ssh->SSHPort = seSSHPort->value();
    ssh->SSHUserName = edSSHUserName->text();
    ssh->SSHPassword = edSSHPassword->text();
    ssh->SSHSavePassword = chkSSHSavePassword->isChecked();
}

void TMysqlLogonForm::cbbDatabaseDropDown()
{
    DatabaseDropDown(cbbDatabase, listSchemas);
}

void TMysqlLogonForm::chkUseSSHClick()
{
    UpdateSSHControls();
}

// The SSH host, port, user name and password follow the tick. The SSH save-password box is not
// touched here.
void TMysqlLogonForm::UpdateSSHControls()
{
    const bool on = chkUseSSH->isChecked();
    edSSHHost->setEnabled(on);
    seSSHPort->setEnabled(on);
    edSSHUserName->setEnabled(on);
    edSSHPassword->setEnabled(on);
}
