/*
 * Builds the Oracle logon form and copies its fields to and from the Oracle logon option. Two
 * protocols share the form. With OCI, the user picks a net service alias from a combo that
 * GetOCIAliases fills. With TCP/IP, the server, port and SID rows appear; they start hidden.
 * rgProtocolClick swaps the visible database widget, the focus proxy and the label buddy.
 * ValidateInput, LoadFromOption and SaveToOption branch on the selected caption compared with
 * kOci, so the radio group's captions and that constant must stay in step.
 */
#include "ui/logon/UOracleLogonForm.h"

#include "db/adapters/oracle/UGetOCIAliases.h"
#include "db/adapters/oracle/UOraUtil.h"
#include "db/adapters/oracle/UOracleDBLogonOption.h"
#include "gui/UCommandGuard.h"
#include "gui/UFormControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace {
// The caption of the first protocol item. Every OCI branch compares the radio group's selected
// text with this string, so renaming the item means changing it here too.
const QString kOci = QStringLiteral("OCI Connect");
}

TOracleLogonForm::TOracleLogonForm(QWidget *parent) : TDBLogonForm(parent)
{
    setObjectName(QStringLiteral("OracleLogonForm"));
    setWindowTitle(QStringLiteral("Oracle Logon"));
    cbbRecentDatabases = AddRecentDatabasesRow();
    // Item 0 is OCI and item 1 is TCP/IP. rgProtocolClick tells them apart by index, while the
    // other methods compare captions.
    rgProtocol = new TRadioGroup({kOci, QStringLiteral("TCP/IP Connect")}, 2, this);
    rgProtocol->setObjectName(QStringLiteral("rgProtocol"));
    rgProtocol->SetItemIndex(0);
    rgProtocol->setToolTip(QStringLiteral("\"OCI Connect\" need Oracle client.\n\"TCP/IP Connect\" not need."));
    AddRow(QStringLiteral("Connect Protocol"), rgProtocol);
    edtServer = AddEdit(QStringLiteral("Server"), QStringLiteral("edtServer"), QStringLiteral("127.0.0.1"), nullptr,
                        QStringLiteral("lbl3"));
    edtServer->setToolTip(QStringLiteral("Server hostname or IP"));
    // lbl3 and lbl5 are looked up by the object names that were handed to AddEdit and AddIntEdit
    // as their last argument.
    lbl3 = findChild<QLabel *>(QStringLiteral("lbl3"));
    edtPort = AddIntEdit(QStringLiteral("Port"), QStringLiteral("edtPort"), QStringLiteral("1521"), nullptr,
                         QStringLiteral("lbl5"));
    lbl5 = findChild<QLabel *>(QStringLiteral("lbl5"));
    // The alias list and the SID share one place.
    auto *database = new QWidget(this);
    auto *row = new QHBoxLayout(database);
    row->setContentsMargins(0, 0, 0, 0);
    cbbAliases = new QComboBox(database);
    cbbAliases->setObjectName(QStringLiteral("cbbAliases"));
    cbbAliases->setEditable(true);
    edtDatabase = new QLineEdit(database);
    edtDatabase->setObjectName(QStringLiteral("edtDatabase"));
    edtDatabase->setToolTip(QStringLiteral("SID"));
    cbbAliases->setAccessibleName(QStringLiteral("Database"));
    edtDatabase->setAccessibleName(QStringLiteral("Database"));
    row->addWidget(cbbAliases, 1);
    row->addWidget(edtDatabase, 1);
    // Focusing the database row lands on the alias combo. rgProtocolClick moves this proxy to the
    // SID edit in TCP/IP mode.
    database->setFocusProxy(cbbAliases);
    // The row's label is kept so rgProtocolClick can point its buddy at whichever database widget
    // is visible.
    lblDatabase = AddRow(QStringLiteral("Database"), database);
    edtUsername = AddEdit(QStringLiteral("Username"), QStringLiteral("edtUsername"));
    edtPassword = AddPasswordRow(QStringLiteral("Password"), QStringLiteral("edtPassword"));
    // The save-password check box is looked up by object name once AddPasswordRow has run.
    chkSavePassword = findChild<QCheckBox *>(QStringLiteral("chkSavePassword"));
    cbbConnectAs = new QComboBox(this);
    cbbConnectAs->setObjectName(QStringLiteral("cbbConnectAs"));
    cbbConnectAs->addItems({QStringLiteral("Normal"), QStringLiteral("SYSDBA"), QStringLiteral("SYSOPER")});
    AddRow(QStringLiteral("Connect as"), cbbConnectAs);
    chkUseUnicode = AddCheck(QStringLiteral("Use Unicode"), QStringLiteral("chkUseUnicode"), true);
    AddConnectControls();
    // The form opens on item 0 (OCI), so the TCP/IP rows and the SID edit start hidden until
    // rgProtocolClick shows them.
    Rows()->setRowVisible(edtServer, false);
    Rows()->setRowVisible(edtPort, false);
    edtDatabase->hide();
    GuardedConnect(rgProtocol, &TRadioGroup::clicked, this, [this] { rgProtocolClick(); });
    resize(394, 364);
}

void TOracleLogonForm::InitForm()
{
    // Aliases are filled before recent databases, because LoadFromOption selects an alias with
    // findText, which only finds names already in the list.
    LoadAliases();
    LoadRecentDatabases();
    update();
}

// Reads the combo's items, passes them to GetOCIAliases, which may change the list in place, and
// rebuilds the combo only when the list differs. If the items were {A, B} and come back as {A, B},
// it returns early and the current selection stays untouched.
void TOracleLogonForm::LoadAliases()
{
    QStringList aliases;
    for (int i = 0; i < cbbAliases->count(); ++i)
        aliases << cbbAliases->itemText(i);
    const QStringList before = aliases;
    GetOCIAliases(aliases);
    if (aliases == before)
        return;
    const QString text = cbbAliases->currentText();
    // Blocking stops clear() and addItems() from emitting index and text changes while the list is
    // half rebuilt.
    const QSignalBlocker block(cbbAliases);
    cbbAliases->clear();
    cbbAliases->addItems(aliases);
    // The editable combo gets back the text it had, even if that text is not among the new
    // aliases.
    cbbAliases->setEditText(text);
}

void TOracleLogonForm::rgProtocolClick()
{
    // Index 0 is OCI; every other index is treated as TCP/IP.
    const bool tcp = rgProtocol->ItemIndex() != 0;
    Rows()->setRowVisible(edtServer, tcp);
    Rows()->setRowVisible(edtPort, tcp);
    edtDatabase->setVisible(tcp);
    cbbAliases->setVisible(!tcp);
    // The visible widget becomes both the row's focus proxy and the label's buddy, so the label's
    // shortcut and tabbing reach the widget actually shown.
    QWidget *database = tcp ? static_cast<QWidget *>(edtDatabase) : cbbAliases;
    database->parentWidget()->setFocusProxy(database);
    lblDatabase->setBuddy(database);
    // Switching back to OCI refreshes the alias list.
    if (!tcp)
        LoadAliases();
}

// Username and password are checked first, then the fields of the selected protocol. Refuse
// reports the first problem on its control and returns false. In TCP/IP mode an empty port is
// refused before ValidatePort runs. If the caption matches neither protocol, only username and
// password are checked.
bool TOracleLogonForm::ValidateInput()
{
    if (edtUsername->text().isEmpty())
        return Refuse(edtUsername, QStringLiteral("Please input Username"));
    if (edtPassword->text().isEmpty())
        return Refuse(edtPassword, QStringLiteral("Please input Password"));
    if (rgProtocol->ItemText() == QLatin1String("TCP/IP Connect")) {
        if (edtServer->text().isEmpty())
            return Refuse(edtServer, QStringLiteral("Please input Server IP"));
        if (edtPort->text().isEmpty())
            return Refuse(edtPort, QStringLiteral("Please input Port"));
        if (!ValidatePort(edtPort))
            return false;
        if (edtDatabase->text().isEmpty())
            return Refuse(edtDatabase, QStringLiteral("Please input Database"));
    } else if (rgProtocol->ItemText() == kOci) {
        if (cbbAliases->currentText().isEmpty())
            return Refuse(cbbAliases, QStringLiteral("Please select or input Database"));
    }
    return true;
}

QString TOracleLogonForm::GetConnectErrorHint()
{
    // The hint is given only for OCI when GetOracleHome is empty, and it points to TCP/IP, which
    // needs no client. It begins with a line break so it reads as its own line after the text it
    // follows.
    if (rgProtocol->ItemText() == kOci && GetOracleHome().isEmpty())
        return QStringLiteral(
            "\r\nCan not connect with protocol \"OCI Connect\", please try with protocol \"TCP/IP Connect\".");
    return QString();
}

void TOracleLogonForm::LoadFromOption()
{
    auto *option = OptionAs<TOracleDBLogonOption>();
    edtUsername->setText(option->Username);
    edtPassword->setText(option->Password);
    // The saved protocol is matched by caption text, not by index.
    rgProtocol->SetItemIndex(rgProtocol->Items().indexOf(option->Protocol));
    edtServer->setText(option->Server);
    edtPort->setText(PortText(option->Port, 1521));
    // The one Database value goes to the alias combo for OCI and to the SID edit otherwise. An
    // alias not in the list gives findText -1, which leaves the combo with no current item.
    if (option->Protocol == kOci)
        cbbAliases->setCurrentIndex(cbbAliases->findText(option->Database, Qt::MatchExactly));
    else
        edtDatabase->setText(option->Database);
    // MatchFixedString ignores case, so a saved "sysdba" selects "SYSDBA".
    cbbConnectAs->setCurrentIndex(cbbConnectAs->findText(option->Mode, Qt::MatchFixedString));
    chkSavePassword->setChecked(option->SavePassword);
    ShowBool(chkUseUnicode, option->UseUnicode);
}

void TOracleLogonForm::SaveToOption()
{
    auto *option = OptionAs<TOracleDBLogonOption>();
    option->Username = edtUsername->text();
    option->Password = edtPassword->text();
    option->Protocol = rgProtocol->ItemText();
    option->Server = edtServer->text();
    option->Port = edtPort->text();
    // Mirrors LoadFromOption: Database holds the alias for OCI and the SID for any other protocol.
    option->Database = option->Protocol == kOci ? cbbAliases->currentText() : edtDatabase->text();
    // With no current item the mode is stored as an empty string.
    option->Mode = cbbConnectAs->currentIndex() >= 0 ? cbbConnectAs->currentText() : QString();
    option->SavePassword = chkSavePassword->isChecked();
    option->UseUnicode = BoolText(chkUseUnicode);
}
