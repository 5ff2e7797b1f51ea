/*
 * Provides the base dialog of the database logon forms: a form layout filled by the Add helpers,
 * Connect and Help buttons with a status label, and the shared connect flow. SetConnection stores
 * the connection and calls the subclass's InitForm. SetFormUseMode then finds the connect controls
 * by object name, wires them once and adapts captions to the mode. A connect runs ValidateInput,
 * BeforeConnect, SaveToOption, ApplyToConnectionAndSSH and TDBLogon::Connect on m_connection and
 * m_tunnel. On success it checks the passwords against the cipher, saves the logon and records it
 * as the last server. Saved logons fill the recent list and come back through LoadFromOption.
 */
#include "ui/logon/UDBLogonForm.h"

#include "db/UDBLogon.h"
#include "db/UDBLogonOption.h"
#include "db/UDBObjectFactory.h"
#include "db/UDBUtil.h"
#include "db/USSHConnection.h"
#include "gui/UBusyCursor.h"
#include "gui/UCommandGuard.h"
#include "gui/UFormControls.h"
#include "gui/UPromptService.h"
#include "lob/UVarnell.h"
#include "platform/URegistry.h"
#include "platform/dac/UniConnection.h"
#include "shell/UCryptUtil.h"
#include "shell/ULog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {
const QColor kConnectedColour(0, 128, 0);
const QColor kFailedColour(255, 0, 0);

// QLabel paints its text with the WindowText role of its own palette.
void setTextColour(QLabel *label, const QColor &colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

// Taken from the application palette rather than the label's own, so the colour returns to normal
// after green or red.
QColor windowTextColour(const QWidget *widget)
{
    return QApplication::palette(widget).color(QPalette::WindowText);
}
} // namespace

TDBLogonForm::TDBLogonForm(QWidget *parent) : QDialog(parent)
{
    m_main = new QVBoxLayout(this);
    // The rows sit at the top of the vertical layout; AddConnectControls later appends the buttons
    // and the status below them.
    m_rows = new QFormLayout;
    // Each field stretches to the full width of the form.
    m_rows->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_rows->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_main->addLayout(m_rows);
}

TDBLogonForm::~TDBLogonForm() = default;

void TDBLogonForm::SetConnection(TUniConnection *connection)
{
    m_connection = connection;
    // InitForm may read the connection, so it runs only after m_connection is set, and again on
    // every new connection.
    InitForm();
}

void TDBLogonForm::SetFormUseMode(TFormUseMode mode)
{
    // Found by object name, so AddConnectControls must have run in the subclass constructor before
    // this call.
    m_lblConnect = Find<QLabel>(QStringLiteral("lblConnect"));
    m_btnConnect = Find<QPushButton>(QStringLiteral("btnConnect"));
    m_btnHelp = Find<QPushButton>(QStringLiteral("btnHelp"));
    // The dynamic property marks the buttons as wired. A later call with another mode then does
    // not connect the handlers a second time, which would run two connects per click.
    if (!m_btnConnect->property("qvBound").toBool()) {
        GuardedConnect(
            m_btnConnect, &QPushButton::clicked, this, [this] { ConnectButtonClick(); },
            QStringLiteral("Cannot Connect."));
        GuardedConnect(m_btnHelp, &QPushButton::clicked, this, [this] { HelpButtonClick(); });
        m_btnConnect->setProperty("qvBound", true);
    }
    m_useMode = mode;
    switch (mode) {
    // fumConfig widens the button to 16 pixels beyond its current size hint.
    case fumConfig: m_btnConnect->setMinimumWidth(m_btnConnect->sizeHint().width() + 16); break;
    case fumSingleLogon: setWindowTitle(QStringLiteral("Logon - Quorvane")); break;
    // When switching logons, the form shows no connect controls of its own.
    case fumSwitchLogon: HideConnectControls(); break;
    case fumMultiLogon: break;
    }
    if (mode != fumSwitchLogon) {
        // A form embedded before stands alone again with its own controls.
        m_btnConnect->show();
        m_btnHelp->show();
        m_lblConnect->show();
    }
    m_lblConnect->update();
    m_btnConnect->update();
    // Status and caption follow the mode: fumConfig shows an empty status and "Test Connection";
    // the other modes show "Not Connected." and "Connect".
    ShowNotConnected();
    UpdateConnectCaption();
}

int TDBLogonForm::ShowModal()
{
    // A form last embedded in the logon window becomes a window of its own again.
    if (parentWidget() || windowType() != Qt::Dialog)
        setParent(nullptr, Qt::Dialog);
    setModal(true);
    return exec();
}

void TDBLogonForm::DoConnectClick()
{
    try {
        TryConnect();
    } catch (const ELogonNotSaved &e) {
        // Connected all the same: say so, then go on as logged on.
        Prompt()->Message(this, TPromptKind::Warning, MessageTitle(), e.message());
    }
    // Only a single logon closes on success, including after the not-saved warning; the other
    // modes stay open and show the status.
    if (m_useMode == fumSingleLogon && m_connection->Connected())
        accept();
}

void TDBLogonForm::TryConnect()
{
    // A refused input has already shown its message; the status label stays as it was.
    if (!ValidateInput())
        return;
    ShowConnecting();
    TBusyCursor busy;
    // Runs before the settings are saved, so a subclass can prepare the target first; the Access
    // form creates a missing file here.
    BeforeConnect();
    try {
        ConnectAndRemember();
    } catch (const ELogonNotSaved &) {
        ShowConnected();
        throw;
    } catch (const Exception &e) {
        ShowConnectFailed();
        // The subclass hint is appended to the driver message and raised again for the command
        // guard to show.
        throw Exception(e.message() + GetConnectErrorHint());
    } catch (const std::exception &e) {
        ShowConnectFailed();
        // Non-Exception errors are turned into Exception, with what() read as local 8-bit text.
        throw Exception(QString::fromLocal8Bit(e.what()) + GetConnectErrorHint());
    }
    ShowConnected();
}

void TDBLogonForm::ConnectAndRemember()
{
    // New settings reach a fresh session: an open connection (and its tunnel)
    // would otherwise keep the old server.
    m_connection->Disconnect();
    m_tunnel->Disconnect();
    // The form is written into the option first; the option then configures both the connection
    // and the SSH tunnel.
    SaveToOption();
    m_option->ApplyToConnectionAndSSH(m_connection, m_tunnel);
    try {
        Connect();
    } catch (...) {
        // "Cannot Connect." never leaves a connection or a tunnel open.
        m_connection->Disconnect();
        m_tunnel->Disconnect();
        throw;
    }
    // Nothing is saved unless Connect really left the connection open.
    if (!m_connection->Connected())
        return;
    try {
        // The cipher refuses some passwords; finding out before writing
        // leaves no half-saved logon behind.
        if (m_option->SavePassword && !m_option->Password.isEmpty())
            EncryptPassword(m_option->Password);
        if (m_option->UseSSH && m_option->SSHOption()->SSHSavePassword && !m_option->SSHOption()->SSHPassword.isEmpty())
            EncryptPassword(m_option->SSHOption()->SSHPassword);
        // One key serves both as the registry entry and as the last server for this form's role.
        const QString key = m_option->GetConnectionKey(m_connection);
        m_option->SaveToRegistry(key);
        m_option->SetLastServer(key, GetRoleName());
    } catch (const Exception &e) {
        // Any failure while saving becomes ELogonNotSaved, which TryConnect still shows as
        // connected.
        throw ELogonNotSaved(QStringLiteral("Connected, but the logon could not be remembered: ") + e.message());
    }
    // Logged only once the logon is fully saved.
    TLog::GlobalLogger()->LogDebug(m_option->GetDescription());
}

void TDBLogonForm::Connect()
{
    TDBLogon::Connect(m_option, m_connection, m_tunnel);
}

bool TDBLogonForm::ConnectForDatabaseList()
{
    if (!ValidateInput())
        return false;
    m_connection->Disconnect();
    m_tunnel->Disconnect();
    SaveToOption();
    m_option->ApplyToConnectionAndSSH(m_connection, m_tunnel);
    // The database is cleared so the server can be reached even when the typed database does not
    // exist yet.
    m_connection->SetDatabase(QString());
    try {
        TBusyCursor busy;
        Connect();
    } catch (const EDatabaseError &e) {
        m_connection->Disconnect();
        m_tunnel->Disconnect();
        Prompt()->Message(this, TPromptKind::Error, QStringLiteral("Quorvane"), e.message());
        return false;
    }
    return true;
}

void TDBLogonForm::DatabaseDropDown(QComboBox *combo, const std::function<QStringList(TUniConnection *)> &listNames)
{
    // No reconnect when the list was filled before and the text has not changed since; e.g.
    // opening the list twice on "sales" connects once.
    if (m_databasesListed && combo->currentText() == m_lastListedDatabase)
        return;
    FillDatabaseList(combo, listNames);
    // Recorded after the fill, so it is the text that was selected from the new list.
    m_lastListedDatabase = combo->currentText();
    m_databasesListed = true;
}

void TDBLogonForm::FillDatabaseList(QComboBox *combo, const std::function<QStringList(TUniConnection *)> &listNames)
{
    if (!ConnectForDatabaseList())
        return;
    QStringList names;
    try {
        TBusyCursor busy;
        names = listNames(m_connection);
    } catch (...) {
        // Both the error path and the normal path close the session used for listing.
        m_connection->Disconnect();
        m_tunnel->Disconnect();
        throw;
    }
    m_connection->Disconnect();
    m_tunnel->Disconnect();
    // Blocks change signals while the items are replaced, so subclass handlers do not react to the
    // temporary states.
    const QSignalBlocker block(combo);
    const QString text = combo->currentText();
    combo->clear();
    combo->addItems(names);
    if (names.isEmpty()) {
        // An empty list keeps what the user had typed.
        combo->setEditText(text);
        return;
    }
    // MatchFixedString ignores case, so "SALES" selects "sales"; when nothing matches, the first
    // name is taken.
    const int index = combo->findText(text, Qt::MatchFixedString);
    combo->setCurrentIndex(index >= 0 ? index : 0);
}

TDropDownComboBox *TDBLogonForm::AddDatabaseBox(QWidget *parent, const QString &defaultName, QFormLayout *rows)
{
    auto *box = new TDropDownComboBox(parent);
    box->setObjectName(QStringLiteral("cbbDatabase"));
    box->setEditable(true);
    // An empty default leaves the list empty.
    if (!defaultName.isEmpty()) {
        box->addItem(defaultName);
        box->setEditText(defaultName);
    }
    AddRow(QStringLiteral("Database"), box, rows);
    return box;
}

void TDBLogonForm::LoadRecentDatabasesOrDefaults(const std::function<void()> &setDefaults)
{
    LoadRecentDatabases();
    // Defaults apply when no saved logon exists, and also when loading the selected one failed.
    if (!RecentDatabasesListed())
        setDefaults();
}

bool TDBLogonForm::ValidateServer(QLineEdit *server)
{
    if (server->text().isEmpty())
        return Refuse(server, QStringLiteral("Please input Server."));
    return true;
}

bool TDBLogonForm::ValidatePort(QLineEdit *port)
{
    try {
        // ParsePort raises EConvertError for an unusable port; its message is shown and the focus
        // goes to the edit.
        ParsePort(port->text(), 0);
        return true;
    } catch (const EConvertError &e) {
        return Refuse(port, e.message());
    }
}

QString TDBLogonForm::PortOptionText(const QLineEdit *port, int fallback)
{
    const QString text = port->text().trimmed();
    // For example, "" with fallback 5432 gives "5432" and " 3306 " gives "3306". The text is not
    // checked to be a number.
    return text.isEmpty() ? QString::number(fallback) : text;
}

void TDBLogonForm::LoadRecentDatabases()
{
    m_cbbRecent = Find<QComboBox>(QStringLiteral("cbbRecentDatabases"));
    // Connected once per form, however often InitForm reloads the list.
    if (!m_recentBound) {
        GuardedConnect(m_cbbRecent, &QComboBox::activated, this, [this] { RecentDatabasesChange(); });
        m_recentBound = true;
    }
    QStringList servers;
    m_option->GetSavedServers(servers);
    {
        const QSignalBlocker block(m_cbbRecent);
        m_cbbRecent->clear();
        m_cbbRecent->addItems(servers);
    }
    // False also blocks the defaults in LoadRecentDatabasesOrDefaults.
    m_recentListed = !servers.isEmpty();
    if (servers.isEmpty())
        return;
    // The list shows stored names unescaped ("//" as "\\"); the last one is
    // kept as it was: they are compared as stored.
    const QString last = TLogonOption::EscapeServerName(m_option->GetLastServer(GetRoleName()));
    QStringList stored;
    for (const QString &server : std::as_const(servers))
        stored << TLogonOption::EscapeServerName(server);
    // Saved logons may differ by case alone (two files, two databases): the
    // one of the same spelling first.
    int index = int(stored.indexOf(last));
    for (int i = 0; index < 0 && i < stored.size(); ++i)
        if (stored.at(i).compare(last, Qt::CaseInsensitive) == 0)
            index = i;
    // A last server that is no longer saved falls back to the first entry.
    if (index < 0)
        index = 0;
    {
        // Change signals stay quiet while selecting, because the logon is loaded explicitly just
        // after.
        const QSignalBlocker block(m_cbbRecent);
        m_cbbRecent->setCurrentIndex(index);
    }
    try {
        LoadSavedLogon(m_cbbRecent->currentText());
    } catch (const Exception &e) {
        // A damaged saved logon must not keep the form from opening: the
        // others and a new logon (which saves it anew) stay within reach.
        m_recentListed = false;
        Prompt()->Message(this, TPromptKind::Warning, MessageTitle(), e.message());
    }
}

void TDBLogonForm::RecentDatabasesChange()
{
    // An empty list has index -1, and there is nothing to load.
    if (m_cbbRecent->currentIndex() < 0)
        return;
    LoadSavedLogon(m_cbbRecent->currentText());
}

void TDBLogonForm::LoadSavedLogon(const QString &name)
{
    try {
        m_option->LoadFromRegistry(name);
    } catch (const Exception &e) {
        // The message names the store file, so the user can find the damaged entry.
        throw Exception(QStringLiteral("The saved logon \"%1\" in %2 cannot be read: %3. Connecting with the "
                                       "settings shown saves it anew.")
                            .arg(name, QDir::toNativeSeparators(TRegistry::StoreFileName()), e.message()));
    }
    // The form is filled only after the option has loaded without error.
    LoadFromOption();
}

QString TDBLogonForm::HelpTopic(const QString &typeName)
{
    // For example, "SQL Server" becomes "mssql" and "PostgreSQL" becomes "postgresql".
    return typeName.toLower().replace(QStringLiteral("sql server"), QStringLiteral("mssql"));
}

void TDBLogonForm::OpenHelpTopic(QWidget *parent, const QString &topic)
{
    // For example, topic "mssql" gives <application folder>/help/logon/mssql_logon.html.
    const QString page = QDir(QCoreApplication::applicationDirPath())
                             .filePath(QStringLiteral("help/logon/") + topic + QStringLiteral("_logon.html"));
    if (!QFileInfo::exists(page)) {
        Prompt()->Message(parent, TPromptKind::Information, QStringLiteral("Help"),
                          QStringLiteral("Help is not installed: %1 is missing.").arg(QDir::toNativeSeparators(page)));
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(page)))
        throw Exception(QStringLiteral("Can not open the help page %1.").arg(QDir::toNativeSeparators(page)));
}

void TDBLogonForm::HelpButtonClick()
{
    OpenHelpTopic(this, HelpTopic(m_connection->ProviderName()));
}

bool TDBLogonForm::HasSourceAndTarget() const
{
    // True only when both factories are set and differ. One shared factory means one role, so
    // there is no role name.
    return SourceDBObjectFactory && DestDBObjectFactory && SourceDBObjectFactory != DestDBObjectFactory;
}

bool TDBLogonForm::IsSourceConnection() const
{
    return SourceDBObjectFactory && SourceDBObjectFactory->GetConnection() == m_connection;
}

bool TDBLogonForm::IsTargetConnection() const
{
    return DestDBObjectFactory && DestDBObjectFactory->GetConnection() == m_connection;
}

QString TDBLogonForm::GetRoleName() const
{
    if (!HasSourceAndTarget())
        return QString();
    // When both roles exist, any form that is not the source's is given "Dest".
    return IsSourceConnection() ? QStringLiteral("Source") : QStringLiteral("Dest");
}

void TDBLogonForm::ShowConnecting()
{
    m_lblConnect->setText(QStringLiteral("Connecting ..."));
    setTextColour(m_lblConnect, windowTextColour(m_lblConnect));
    // Repainted at once, because the connect that follows blocks the event loop until it returns.
    m_lblConnect->repaint();
}

void TDBLogonForm::ShowConnected()
{
    m_lblConnect->setText(m_useMode == fumConfig ? QStringLiteral("Successful!") : QStringLiteral("Connected."));
    setTextColour(m_lblConnect, kConnectedColour);
}

void TDBLogonForm::ShowNotConnected()
{
    // In fumConfig the status stays empty until a test result comes in.
    m_lblConnect->setText(m_useMode == fumConfig ? QString() : QStringLiteral("Not Connected."));
    setTextColour(m_lblConnect, windowTextColour(m_lblConnect));
}

void TDBLogonForm::ShowConnectFailed()
{
    m_lblConnect->setText(QStringLiteral("Cannot Connect."));
    setTextColour(m_lblConnect, kFailedColour);
}

void TDBLogonForm::UpdateConnectCaption()
{
    m_btnConnect->setText(m_useMode == fumConfig ? QStringLiteral("Test Connection") : QStringLiteral("Connect"));
}

void TDBLogonForm::HideConnectControls()
{
    m_btnConnect->hide();
    m_btnHelp->hide();
    m_lblConnect->hide();
}

void TDBLogonForm::keyPressEvent(QKeyEvent *event)
{
    // Embedded in another window, the form skips QDialog's key handling, so Escape and Enter do
    // not close or accept it.
    if (isWindow())
        QDialog::keyPressEvent(event);
    else
        QWidget::keyPressEvent(event);
}

bool TDBLogonForm::Refuse(QWidget *control, const QString &message)
{
    Prompt()->Message(this, TPromptKind::Information, MessageTitle(), message);
    if (control)
        control->setFocus();
    // Always false, so a validator can return Refuse(...) directly.
    return false;
}

QComboBox *TDBLogonForm::AddRecentDatabasesRow()
{
    auto *combo = new QComboBox(this);
    combo->setObjectName(QStringLiteral("cbbRecentDatabases"));
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    AddRow(QStringLiteral("Recent Databases"), combo);
    return combo;
}

QLabel *TDBLogonForm::AddRow(const QString &label, QWidget *field, QFormLayout *rows, const QString &labelName)
{
    auto *text = new QLabel(label, this);
    if (!labelName.isEmpty())
        text->setObjectName(labelName);
    // For a compound row such as the password row, the buddy and the accessible name go to the
    // focus proxy (the edit).
    QWidget *input = field->focusProxy() ? field->focusProxy() : field;
    text->setBuddy(input);
    // Screen readers find a buddy label only beside the input, not a level up.
    if (input->accessibleName().isEmpty())
        input->setAccessibleName(label);
    (rows ? rows : m_rows)->addRow(text, field);
    return text;
}

QLineEdit *TDBLogonForm::AddEdit(const QString &label, const QString &name, const QString &text, QFormLayout *rows,
                                 const QString &labelName)
{
    auto *edit = new QLineEdit(text, this);
    edit->setObjectName(name);
    AddRow(label, edit, rows, labelName);
    return edit;
}

QLineEdit *TDBLogonForm::AddIntEdit(const QString &label, const QString &name, const QString &text, QFormLayout *rows,
                                    const QString &labelName)
{
    QLineEdit *edit = AddEdit(label, name, text, rows, labelName);
    // Integers from 0 up to the largest int; a minus sign cannot be typed.
    edit->setValidator(new QIntValidator(0, 2147483647, edit));
    return edit;
}

QLineEdit *TDBLogonForm::AddPasswordRow(const QString &label, const QString &name, const QString &checkName,
                                        QFormLayout *rows)
{
    auto *field = new QWidget(this);
    auto *row = new QHBoxLayout(field);
    // Zero margins keep the edit aligned with the single-widget rows.
    row->setContentsMargins(0, 0, 0, 0);
    auto *edit = new QLineEdit(field);
    edit->setObjectName(name);
    edit->setEchoMode(QLineEdit::Password);
    auto *save = new QCheckBox(QStringLiteral("Save Password"), field);
    save->setObjectName(checkName);
    row->addWidget(edit, 1);
    row->addWidget(save);
    // Focus given to the row, for example through the buddy label, reaches the edit.
    field->setFocusProxy(edit);
    AddRow(label, field, rows);
    return edit;
}

QCheckBox *TDBLogonForm::AddCheck(const QString &text, const QString &name, bool checked, QFormLayout *rows)
{
    auto *box = new QCheckBox(text, this);
    box->setObjectName(name);
    box->setChecked(checked);
    (rows ? rows : m_rows)->addRow(QString(), box);
    return box;
}

void TDBLogonForm::AddConnectControls()
{
    auto *connectButton = new QPushButton(QStringLiteral("Connect"), this);
    connectButton->setObjectName(QStringLiteral("btnConnect"));
    connectButton->setDefault(true);
    auto *help = new QPushButton(QStringLiteral("Help"), this);
    help->setObjectName(QStringLiteral("btnHelp"));
    auto *status = new QLabel(QStringLiteral("Not Connected"), this);
    status->setObjectName(QStringLiteral("lblConnect"));
    status->setAlignment(Qt::AlignCenter);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(connectButton);
    buttons->addWidget(help);
    buttons->addStretch(1);
    // The stretch keeps the buttons and status at the bottom when the dialog is taller than its
    // rows.
    m_main->addStretch(1);
    m_main->addLayout(buttons);
    m_main->addWidget(status);
}

void TDBLogonForm::ShowBool(QCheckBox *box, const QString &text)
{
    box->setChecked(TLogonOption::TextToBool(text));
}

QString TDBLogonForm::BoolText(const QCheckBox *box)
{
    return box->isChecked() ? QStringLiteral("True") : QStringLiteral("False");
}

QString TDBLogonForm::PortText(const QString &text, int fallback)
{
    bool ok = false;
    const int port = text.trimmed().toInt(&ok);
    // For example, " 1521 " gives "1521", while "abc" or "" with fallback 1521 gives "1521".
    return QString::number(ok ? port : fallback);
}

QString TDBLogonForm::IntText(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    // "" or "12a" raises EConvertError; " 007" gives "7".
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return QString::number(value);
}
