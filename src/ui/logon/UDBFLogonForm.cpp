/*
 * Builds the DBF logon form: a folder chosen through a browse edit, one of ten table formats,
 * user, password and Unicode. It copies these to and from a TDBFDBLogonOption. The option keeps
 * the format with a "df" prefix that the combo does not show: SaveToOption adds it, and
 * LoadFromOption strips it with TextAfter before matching. ValidateInput accepts the form only
 * when the folder exists as a directory; user and password may be blank.
 */
#include "ui/logon/UDBFLogonForm.h"

#include "db/adapters/dbf/UDBFDBLogonOption.h"
#include "gui/UCommandGuard.h"
#include "gui/UFormControls.h"
#include "gui/UPromptService.h"
#include "shell/UStringUtil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

TDBFLogonForm::TDBFLogonForm(QWidget *parent) : TDBLogonForm(parent)
{
    setObjectName(QStringLiteral("DBFLogonForm"));
    setWindowTitle(QStringLiteral("DBF Logon"));
    cbbRecentDatabases = AddRecentDatabasesRow();
    // The text lives in Edit(); the browse signal is connected to the folder picker at the end of
    // the constructor.
    edtDbfPath = new TBrowseEdit(QStringLiteral("edtDbfPath"), this);
    AddRow(QStringLiteral("DBF Path"), edtDbfPath);
    cbbDBFFormat = new QComboBox(this);
    cbbDBFFormat->setObjectName(QStringLiteral("cbbDBFFormat"));
    // "Auto" is first, so it is the format shown until an option or InitForm sets another.
    cbbDBFFormat->addItems({QStringLiteral("Auto"), QStringLiteral("dBaseIII"), QStringLiteral("dBaseIV"),
                            QStringLiteral("dBaseV"), QStringLiteral("dBaseVII"), QStringLiteral("FoxPro2"),
                            QStringLiteral("VisualFoxPro"), QStringLiteral("HiPerSix"), QStringLiteral("Codebase"),
                            QStringLiteral("Clipper")});
    AddRow(QStringLiteral("DBF Format"), cbbDBFFormat);
    edtUsername = AddEdit(QStringLiteral("Username"), QStringLiteral("edtUsername"));
    edtPassword = AddPasswordRow(QStringLiteral("Password"), QStringLiteral("edtPassword"));
    chkSavePassword = findChild<QCheckBox *>(QStringLiteral("chkSavePassword"));
    chkUseUnicode = AddCheck(QStringLiteral("Use Unicode"), QStringLiteral("chkUseUnicode"), true);
    // Added after all rows, so the buttons and status line sit below them.
    AddConnectControls();
    GuardedConnect(edtDbfPath, &TBrowseEdit::browse, this, [this] { browse(); });
    resize(384, 232);
}

void TDBFLogonForm::InitForm()
{
    LoadRecentDatabases();
    // Runs after LoadRecentDatabases, so for the target connection it replaces any format loaded
    // from a saved logon.
    if (IsTargetConnection())
        cbbDBFFormat->setCurrentText(QStringLiteral("VisualFoxPro"));
    update();
}

bool TDBFLogonForm::ValidateInput()
{
    const QString folder = edtDbfPath->Edit()->text();
    if (folder.isEmpty())
        return Refuse(edtDbfPath->Edit(), QStringLiteral("Please input DBF path."));
    // A path to a file or to nothing is refused. A relative path is resolved against the current
    // working directory.
    if (!QFileInfo(folder).isDir())
        return Refuse(edtDbfPath->Edit(), QStringLiteral("Path ") + folder + QStringLiteral(" not exists."));
    return true;
}

void TDBFLogonForm::LoadFromOption()
{
    auto *option = OptionAs<TDBFDBLogonOption>();
    edtUsername->setText(option->Username);
    edtPassword->setText(option->Password);
    edtDbfPath->Edit()->setText(option->Database);
    // A stored "dfFoxPro2" becomes "FoxPro2", which is index 5. A value with no match gives -1 and
    // leaves no item selected, so a later save writes just "df".
    cbbDBFFormat->setCurrentIndex(
        cbbDBFFormat->findText(TextAfter(option->DBFFormat, QStringLiteral("df")), Qt::MatchExactly));
    chkSavePassword->setChecked(option->SavePassword);
    ShowBool(chkUseUnicode, option->UseUnicode);
}

void TDBFLogonForm::SaveToOption()
{
    auto *option = OptionAs<TDBFDBLogonOption>();
    option->Username = edtUsername->text();
    option->Password = edtPassword->text();
    option->Database = edtDbfPath->Edit()->text();
    // For example, "dBaseIV" is stored as "dfdBaseIV".
    option->DBFFormat = QStringLiteral("df") + cbbDBFFormat->currentText();
    option->SavePassword = chkSavePassword->isChecked();
    option->UseUnicode = BoolText(chkUseUnicode);
}

void TDBFLogonForm::browse()
{
    // The picker starts at the typed path; an empty answer leaves the edit unchanged.
    const QString folder = Prompt()->Folder(this, QStringLiteral("DBF Path"), edtDbfPath->Edit()->text());
    if (!folder.isEmpty())
        edtDbfPath->Edit()->setText(QDir::toNativeSeparators(folder));
}
