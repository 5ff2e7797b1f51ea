/*
 * Builds the SQLite logon form, whose database is a file that is typed or browsed for, and copies
 * file, password and flags to and from the SQLite logon option. On a target connection,
 * BeforeConnect creates a missing file, and the New button creates one at a path the user picks.
 * Both go through CreateNewDatabase, which opens once with ForceCreateDatabase on and then
 * switches it off. Connect refuses a non-blank password and resets the encryption options before
 * opening.
 */
#include "ui/logon/USqliteLogonForm.h"

#include "db/adapters/sqlite/USqliteDBLogonOption.h"
#include "gui/UCommandGuard.h"
#include "gui/UFormControls.h"
#include "gui/UPromptService.h"
#include "platform/URttiUtil.h"
#include "platform/dac/UniConnection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

TSqliteLogonForm::TSqliteLogonForm(QWidget *parent) : TDBLogonForm(parent)
{
    setObjectName(QStringLiteral("SqliteLogonForm"));
    setWindowTitle(QStringLiteral("SQLite Logon"));
    cbbRecentDatabases = AddRecentDatabasesRow();
    auto *fileRow = new QWidget(this);
    auto *row = new QHBoxLayout(fileRow);
    row->setContentsMargins(0, 0, 0, 0);
    edtSqliteFile = new TBrowseEdit(QStringLiteral("edtSqliteFile"), fileRow);
    btnNew = new QPushButton(QStringLiteral("New "), fileRow);
    btnNew->setObjectName(QStringLiteral("btnNew"));
    // New starts hidden; InitForm shows it again only for a target connection.
    btnNew->hide();
    row->addWidget(edtSqliteFile, 1);
    row->addWidget(btnNew);
    // Focus on the file row goes to the browse control's line edit.
    fileRow->setFocusProxy(edtSqliteFile->Edit());
    AddRow(QStringLiteral("Sqlite File"), fileRow);
    edtPassword = AddPasswordRow(QStringLiteral("Password"), QStringLiteral("edtPassword"));
    chkSavePassword = findChild<QCheckBox *>(QStringLiteral("chkSavePassword"));
    chkUseUnicode = AddCheck(QStringLiteral("Use Unicode"), QStringLiteral("chkUseUnicode"), true);
    AddConnectControls();
    GuardedConnect(edtSqliteFile, &TBrowseEdit::browse, this, [this] { browse(); });
    GuardedConnect(btnNew, &QPushButton::clicked, this, [this] { btnNewClick(); });
    resize(394, 193);
}

TSqliteDBLogonOption *TSqliteLogonForm::Option() const
{
    return OptionAs<TSqliteDBLogonOption>();
}

QString TSqliteLogonForm::FileName() const
{
    return edtSqliteFile->Edit()->text();
}

void TSqliteLogonForm::InitForm()
{
    LoadRecentDatabases();
    // Visibility is recomputed on each InitForm, since the same form can serve different
    // connections.
    btnNew->setVisible(IsTargetConnection());
    update();
}

void TSqliteLogonForm::Connect()
{
    // A password that is empty or only spaces passes. Anything else throws before the connection
    // is touched.
    if (!edtPassword->text().trimmed().isEmpty())
        throw Exception(QStringLiteral("Encrypted SQLite databases can not be opened by this build: "
                                       "leave the password empty to open a plain SQLite file."));
    // Encryption options are reset on every connect, so values set earlier on the shared
    // connection do not carry over.
    Connection()->SpecificOptions().SetValue(QStringLiteral("EncryptionAlgorithm"), QStringLiteral("leDefault"));
    Connection()->SpecificOptions().SetValue(QStringLiteral("EncryptionKey"), QString());
    Connection()->Connect();
}

bool TSqliteLogonForm::ValidateInput()
{
    if (FileName().isEmpty())
        return Refuse(edtSqliteFile->Edit(), QStringLiteral("Please input Sqlite file name."));
    return true;
}

void TSqliteLogonForm::BeforeConnect()
{
    // A missing file is created only for a target connection; otherwise the connect goes ahead
    // with the name as typed.
    if (!QFileInfo::exists(FileName()) && IsTargetConnection())
        CreateNewDatabase();
}

QString TSqliteLogonForm::GetConnectErrorHint()
{
    // The hint names the path, so the error shows which file failed.
    return QStringLiteral("  Sqlite file: ") + FileName();
}

void TSqliteLogonForm::LoadFromOption()
{
    TSqliteDBLogonOption *option = Option();
    edtSqliteFile->Edit()->setText(option->Database);
    edtPassword->setText(option->Password);
    chkSavePassword->setChecked(option->SavePassword);
    ShowBool(chkUseUnicode, option->UseUnicode);
}

void TSqliteLogonForm::SaveToOption()
{
    TSqliteDBLogonOption *option = Option();
    option->Database = FileName();
    option->Password = edtPassword->text();
    option->SavePassword = chkSavePassword->isChecked();
    option->UseUnicode = BoolText(chkUseUnicode);
}

void TSqliteLogonForm::btnNewClick()
{
    const QString file =
        Prompt()->SaveFile(this, QStringLiteral("New SQLite File"), FileName(), FileFilter(), QStringLiteral("db"));
    // An empty name means the save dialog was cancelled, and nothing changes.
    if (file.isEmpty())
        return;
    // Separators are shown in the platform's style, for example C:/data/a.db becomes C:\data\a.db
    // on Windows.
    edtSqliteFile->Edit()->setText(QDir::toNativeSeparators(file));
    CreateNewDatabase();
}

void TSqliteLogonForm::CreateNewDatabase()
{
    TUniConnection *connection = Connection();
    // The connection is closed first so the new database name applies. The open with
    // ForceCreateDatabase creates the file, and the close that follows leaves the connection
    // closed on that file with Direct still True.
    connection->Disconnect();
    connection->SetDatabase(FileName());
    connection->SpecificOptions().SetValue(QStringLiteral("ForceCreateDatabase"), QStringLiteral("True"));
    connection->SpecificOptions().SetValue(QStringLiteral("Direct"), QStringLiteral("True"));
    connection->Connect();
    connection->Disconnect();
    // Later logons must not create a file they do not find.
    connection->SpecificOptions().SetValue(QStringLiteral("ForceCreateDatabase"), QStringLiteral("False"));
}

void TSqliteLogonForm::browse()
{
    const QString file =
        Prompt()->OpenFile(this, QStringLiteral("Sqlite File"), FileName(), FileFilter(), QStringLiteral("db"));
    // A cancelled dialog leaves the typed name as it was.
    if (!file.isEmpty())
        edtSqliteFile->Edit()->setText(QDir::toNativeSeparators(file));
}
