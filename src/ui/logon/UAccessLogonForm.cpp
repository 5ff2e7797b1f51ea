/*
 * A logon form for an Access database file: a file row with browse and a New button, the user
 * name, the password and its save check, and Unicode. ValidateInput requires a file name;
 * BeforeConnect creates the database when the file does not exist yet. LoadFromOption and
 * SaveToOption copy between the controls and the TAccessDBLogonOption.
 */
#include "ui/logon/UAccessLogonForm.h"

#include "db/adapters/access/UAccessDBLogonOption.h"
#include "db/adapters/access/UAccessUtil.h"
#include "gui/UCommandGuard.h"
#include "gui/UFormControls.h"
#include "gui/UPromptService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

TAccessLogonForm::TAccessLogonForm(QWidget *parent) : TDBLogonForm(parent)
{
    setObjectName(QStringLiteral("AccessLogonForm"));
    setWindowTitle(QStringLiteral("Access Logon"));
    cbbRecentDatabases = AddRecentDatabasesRow();
    auto *fileRow = new QWidget(this);
    auto *row = new QHBoxLayout(fileRow);
    row->setContentsMargins(0, 0, 0, 0);
    edtAccessFile = new TBrowseEdit(QStringLiteral("edtAccessFile"), fileRow);
    btnNew = new QPushButton(QStringLiteral("New "), fileRow);
    btnNew->setObjectName(QStringLiteral("btnNew"));
    // Hidden until InitForm shows it, and only for a target connection.
    btnNew->hide();
    row->addWidget(edtAccessFile, 1);
    row->addWidget(btnNew);
    // Focus given to the row, for example through its label, goes to the file edit.
    fileRow->setFocusProxy(edtAccessFile->Edit());
    AddRow(QStringLiteral("Access File"), fileRow);
    edtUsername = AddEdit(QStringLiteral("Username"), QStringLiteral("edtUsername"));
    edtPassword = AddPasswordRow(QStringLiteral("Password"), QStringLiteral("edtPassword"));
    // Not returned by a call here; it is looked up among the form's children by its object name.
    chkSavePassword = findChild<QCheckBox *>(QStringLiteral("chkSavePassword"));
    chkUseUnicode = AddCheck(QStringLiteral("Use Unicode"), QStringLiteral("chkUseUnicode"), true);
    AddConnectControls();
    GuardedConnect(edtAccessFile, &TBrowseEdit::browse, this, [this] { browse(); });
    GuardedConnect(btnNew, &QPushButton::clicked, this, [this] { btnNewClick(); });
    resize(384, 218);
}

QString TAccessLogonForm::FileName() const
{
    return edtAccessFile->Edit()->text();
}

void TAccessLogonForm::InitForm()
{
    LoadRecentDatabases();
    btnNew->setVisible(IsTargetConnection());
    update();
}

bool TAccessLogonForm::ValidateInput()
{
    if (FileName().isEmpty())
        return Refuse(edtAccessFile->Edit(), QStringLiteral("Please input Access file name."));
    return true;
}

void TAccessLogonForm::BeforeConnect()
{
    const QFileInfo file(FileName());
    if (file.exists())
        return;
    const QString name = FileName();
    // The later of the last '/' and the native separator. With "C:\db\a.mdb" on Windows the cut is
    // 5, so the folder is "C:\db"; with "/a.mdb" the cut is 0, so the folder is "/"; a bare
    // "a.mdb" gives no folder and no check.
    const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QDir::separator()));
    const QString folder = cut > 0 ? name.left(cut) : cut == 0 ? name.left(1) : QString();
    if (!folder.isEmpty() && !QFileInfo(folder).isDir())
        throw Exception(QStringLiteral("Directory \"") + QDir::toNativeSeparators(folder)
                        + QStringLiteral("\" not exists."));
    try {
        CreateAccessDatabase(FileName(), edtUsername->text(), edtPassword->text());
    } catch (const Exception &e) {
        // A failed creation keeps its message, with the hint about closing the file added.
        throw Exception(e.message() + GetConnectErrorHint());
    }
}

QString TAccessLogonForm::GetConnectErrorHint()
{
    return QStringLiteral("  Please close Access file \"") + FileName()
        + QStringLiteral("\" if it opened in other program.");
}

void TAccessLogonForm::LoadFromOption()
{
    auto *option = OptionAs<TAccessDBLogonOption>();
    edtUsername->setText(option->Username);
    edtPassword->setText(option->Password);
    edtAccessFile->Edit()->setText(option->Database);
    chkSavePassword->setChecked(option->SavePassword);
    ShowBool(chkUseUnicode, option->UseUnicode);
}

void TAccessLogonForm::SaveToOption()
{
    auto *option = OptionAs<TAccessDBLogonOption>();
    option->Username = edtUsername->text();
    option->Password = edtPassword->text();
    option->Database = FileName();
    option->SavePassword = chkSavePassword->isChecked();
    option->UseUnicode = BoolText(chkUseUnicode);
}

void TAccessLogonForm::btnNewClick()
{
    // The current name is where the dialog starts; an empty result leaves the field as it was, and
    // a chosen path is shown with native separators.
    const QString file =
        Prompt()->SaveFile(this, QStringLiteral("New Access File"), FileName(), FileFilter(), QStringLiteral("mdb"));
    if (!file.isEmpty())
        edtAccessFile->Edit()->setText(QDir::toNativeSeparators(file));
}

void TAccessLogonForm::browse()
{
    // As with New, an empty result keeps the current name.
    const QString file =
        Prompt()->OpenFile(this, QStringLiteral("Access File"), FileName(), FileFilter(), QStringLiteral("mdb"));
    if (!file.isEmpty())
        edtAccessFile->Edit()->setText(QDir::toNativeSeparators(file));
}
