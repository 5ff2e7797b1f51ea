/*
 * Lays out the DB2 logon rows with the shared TDBLogonForm builders and maps them to and from a
 * TDB2DBLogonOption. The protocol radio group decides whether host and port matter:
 * rgProtocolClick shows or hides their rows, and ValidateInput checks them only for TCPIP.
 * Database, user and password are required in both protocols. The link label opens a TConfigCliDlg
 * that the form creates once and keeps for its lifetime.
 */
#include "ui/logon/UDB2LogonForm.h"

#include "db/adapters/db2/UDB2DBLogonOption.h"
#include "gui/UCommandGuard.h"
#include "gui/UFormControls.h"
#include "ui/logon/UConfigCliDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

TDB2LogonForm::TDB2LogonForm(QWidget *parent) : TDBLogonForm(parent)
{
    setObjectName(QStringLiteral("DB2LogonForm"));
    setWindowTitle(QStringLiteral("DB2 Logon"));
    // Created first so it is the top row; LoadRecentDatabases later finds it by the object name
    // cbbRecentDatabases.
    cbbRecentDatabases = AddRecentDatabasesRow();
    rgProtocol = new TRadioGroup({QStringLiteral("TCPIP"), QStringLiteral("Standard")}, 2, this);
    rgProtocol->setObjectName(QStringLiteral("rgProtocol"));
    // TCPIP is selected at start, which matches the host and port rows being visible.
    rgProtocol->SetItemIndex(0);
    AddRow(QStringLiteral("Protocol"), rgProtocol);
    edtHostname = AddEdit(QStringLiteral("Hostname"), QStringLiteral("edtHostname"), QStringLiteral("127.0.0.1"),
                          nullptr, QStringLiteral("lblHostname"));
    // AddEdit returns only the edit; the label it made under the name lblHostname is found again
    // by that name.
    lblHostname = findChild<QLabel *>(QStringLiteral("lblHostname"));
    // AddIntEdit restricts the port to integers from 0 to 2147483647 as it is typed.
    edtPort = AddIntEdit(QStringLiteral("Port"), QStringLiteral("edtPort"), QStringLiteral("50000"), nullptr,
                         QStringLiteral("lblPort"));
    lblPort = findChild<QLabel *>(QStringLiteral("lblPort"));
    edtServer = new QComboBox(this);
    edtServer->setObjectName(QStringLiteral("edtServer"));
    edtServer->setEditable(true);
    edtServer->setEditText(QStringLiteral("sample"));
    AddRow(QStringLiteral("Database"), edtServer);
    edtUsername = AddEdit(QStringLiteral("Username"), QStringLiteral("edtUsername"));
    edtPassword = AddPasswordRow(QStringLiteral("Password"), QStringLiteral("edtPassword"));
    // Found by name: it must be the name AddPasswordRow gave the check box it placed beside the
    // edit.
    chkSavePassword = findChild<QCheckBox *>(QStringLiteral("chkSavePassword"));
    chkUseUnicode = AddCheck(QStringLiteral("Use Unicode"), QStringLiteral("chkUseUnicode"), true);
    // The href only makes the text a link. Activation is handled below, and no URL is opened
    // because external links are not enabled.
    JvLinkLabel1 = new QLabel(QStringLiteral("<a href=\"#\">Configure DB2 CLI Driver</a>"), this);
    JvLinkLabel1->setObjectName(QStringLiteral("JvLinkLabel1"));
    JvLinkLabel1->setAccessibleName(QStringLiteral("Configure DB2 CLI Driver"));
    JvLinkLabel1->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // An empty label puts the link in the field column, under the inputs.
    Rows()->addRow(QString(), JvLinkLabel1);
    // Added after all rows, so the Connect and Help buttons and the status line come below them.
    AddConnectControls();
    // Built once and reused; each Execute reloads the stored folder.
    CliDialog = std::make_unique<TConfigCliDlg>(this);
    GuardedConnect(rgProtocol, &TRadioGroup::clicked, this, [this] { rgProtocolClick(); });
    GuardedConnect(JvLinkLabel1, &QLabel::linkActivated, this, [this] { JvLinkLabel1Click(); });
    resize(394, 340);
}

// Defined here, where TConfigCliDlg is a complete type, so the unique_ptr can delete it.
TDB2LogonForm::~TDB2LogonForm() = default;

void TDB2LogonForm::InitForm()
{
    // Fills the recent list and loads the logon used last, if there is one.
    LoadRecentDatabases();
    update();
}

bool TDB2LogonForm::IsTcpProtocol() const
{
    // A substring test on the current item: "TCPIP" matches and "Standard" does not.
    return rgProtocol->ItemText().contains(QLatin1String("TCP"));
}

void TDB2LogonForm::rgProtocolClick()
{
    const bool tcp = IsTcpProtocol();
    // setRowVisible hides or shows the label together with its field.
    Rows()->setRowVisible(edtHostname, tcp);
    Rows()->setRowVisible(edtPort, tcp);
}

void TDB2LogonForm::JvLinkLabel1Click()
{
    // The result is ignored; this form reads nothing back from the dialog.
    CliDialog->Execute();
}

bool TDB2LogonForm::ValidateInput()
{
    // With Standard, host and port are neither checked nor cleared, and SaveToOption still stores
    // them.
    if (IsTcpProtocol()) {
        if (edtHostname->text().isEmpty())
            return Refuse(edtHostname, QStringLiteral("Please input Hostname."));
        if (edtPort->text().isEmpty())
            return Refuse(edtPort, QStringLiteral("Please input Port."));
        // ValidatePort has already shown its own message and set the focus.
        if (!ValidatePort(edtPort))
            return false;
    }
    if (edtServer->currentText().isEmpty())
        return Refuse(edtServer, QStringLiteral("Please input Database."));
    if (edtUsername->text().isEmpty())
        return Refuse(edtUsername, QStringLiteral("Please input Username."));
    if (edtPassword->text().isEmpty())
        return Refuse(edtPassword, QStringLiteral("Please input edtPassword."));
    return true;
}

void TDB2LogonForm::LoadFromOption()
{
    auto *option = OptionAs<TDB2DBLogonOption>();
    edtUsername->setText(option->Username);
    edtPassword->setText(option->Password);
    edtServer->setEditText(option->Database);
    rgProtocol->SetItemIndex(rgProtocol->Items().indexOf(option->Protocol));
    edtHostname->setText(option->Hostname);
    // IntText normalises the stored port, e.g. " 050000" becomes "50000"; an empty or non-numeric
    // port raises EConvertError.
    edtPort->setText(IntText(option->Port));
    chkSavePassword->setChecked(option->SavePassword);
    ShowBool(chkUseUnicode, option->UseUnicode);
}

void TDB2LogonForm::SaveToOption()
{
    auto *option = OptionAs<TDB2DBLogonOption>();
    option->Username = edtUsername->text();
    option->Password = edtPassword->text();
    option->Database = edtServer->currentText();
    option->Protocol = rgProtocol->ItemText();
    option->Hostname = edtHostname->text();
    // Trimmed, so " 50000 " is stored as "50000"; an empty port stays empty.
    option->Port = edtPort->text().trimmed();
    option->SavePassword = chkSavePassword->isChecked();
    // Stored as the text "True" or "False", which ShowBool reads back.
    option->UseUnicode = BoolText(chkUseUnicode);
}
