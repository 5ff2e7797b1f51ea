/*
 * Edits, runs and saves a LOB import task that loads files from a folder into a table's LOB
 * column. The constructor builds and wires the controls. A TTablePicker fills the schema, table
 * and LOB lists and passes each table's column info to the name and folder boxes.
 * SessionToControls and ControlsToSession copy between the controls and the TLobImportSession, and
 * the import button runs ValidateInput before the base form runs the task.
 */
#include "ui/taskforms/ULobImportForm.h"

#include "db/UFieldTypesInfo.h"
#include "gui/UCommandGuard.h"
#include "gui/UFormControls.h"
#include "lob/ULobImportSession.h"
#include "lob/ULobImportSessionExecutor.h"
#include "lob/UVarnell.h"
#include "lob/UVarnellSessionObjectFactory.h"
#include "ui/taskforms/ULobTaskFormUtil.h"
#include "ui/taskforms/UProgressConvertOutputer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace LobTaskFormUtil;

// The form owns a new TLobImportSession through the base class, which Session() returns.
TLobImportForm::TLobImportForm(QWidget *parent) : TLobSessionFormBase(std::make_unique<TLobImportSession>(), parent)
{
    setObjectName(QStringLiteral("LobImportForm"));
    setWindowTitle(QStringLiteral("Import Lob"));

    cbbSchema = NewComboBox(QStringLiteral("cbbSchema"));
    cbTable = NewComboBox(QStringLiteral("cbTable"));
    cbLobField = NewComboBox(QStringLiteral("cbLobField"));
    edtLoadFolderBox = new TBrowseEdit(QStringLiteral("edtLoadFolder"));
    edtLoadFolder = edtLoadFolderBox->Edit();
    // The load folder starts as the placeholder that ValidateInput refuses.
    edtLoadFolder->setText(TTaskSession::SelectADirectory);
    chkIncludeSubFolder = new QCheckBox(QStringLiteral("Recursive Folders"));
    chkIncludeSubFolder->setObjectName(QStringLiteral("chkIncludeSubFolder"));
    cbNameField = NewComboBox(QStringLiteral("cbNameField"));
    chkIncludeNameExt = new QCheckBox(QStringLiteral("Include File Extension"));
    chkIncludeNameExt->setObjectName(QStringLiteral("chkIncludeNameExt"));
    chkFolderField = new QCheckBox(QStringLiteral("Folder Field: "));
    chkFolderField->setObjectName(QStringLiteral("chkFolderField"));
    cbbFolderField = NewComboBox(QStringLiteral("cbbFolderField"));
    // The folder-field box is enabled only while chkFolderField is checked, which it is not at
    // first.
    cbbFolderField->setEnabled(false);
    cbbFolderField->setToolTip(QStringLiteral("Enable it will save the folder location to a field"));
    cbbFolderField->setAccessibleName(QStringLiteral("Folder Field: "));
    rgImportType = new TRadioGroup({QStringLiteral("Insert"), QStringLiteral("Update")}, 2);
    rgImportType->setObjectName(QStringLiteral("rgImportType"));
    rgImportType->SetItemIndex(0);
    rgExt = new TRadioGroup({QStringLiteral("All"), QStringLiteral("Custom")}, 2);
    rgExt->setObjectName(QStringLiteral("rgExt"));
    rgExt->SetItemIndex(0);
    edtExt = new QLineEdit(QStringLiteral("dat"));
    edtExt->setObjectName(QStringLiteral("edtExt"));
    edtExt->setAccessibleName(QStringLiteral("Custom"));
    // The extension edit starts disabled because the extension choice starts at "All".
    edtExt->setEnabled(false);
    btnImport = new QPushButton(QStringLiteral("Import"));
    btnImport->setObjectName(QStringLiteral("btnImport"));
    btnSave = new QPushButton(QStringLiteral("Save Task"));
    btnSave->setObjectName(QStringLiteral("btnSave"));

    auto *grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    AddRow(grid, 0, QStringLiteral("lblSchema"), QStringLiteral("Schema"), cbbSchema);
    AddRow(grid, 1, QStringLiteral("lblTable"), QStringLiteral("Table: "), cbTable);
    AddRow(grid, 2, QStringLiteral("lblLobField"), QStringLiteral("Lob Field: "), cbLobField);
    auto *folderRow = new QWidget;
    auto *folderLayout = new QHBoxLayout(folderRow);
    folderLayout->setContentsMargins(0, 0, 0, 0);
    folderLayout->addWidget(edtLoadFolderBox, 1);
    folderLayout->addWidget(chkIncludeSubFolder);
    AddRow(grid, 3, QStringLiteral("lblLoadFolder"), QStringLiteral("Load From: "), folderRow, edtLoadFolder);
    auto *nameRow = new QWidget;
    auto *nameLayout = new QHBoxLayout(nameRow);
    nameLayout->setContentsMargins(0, 0, 0, 0);
    nameLayout->addWidget(cbNameField, 1);
    nameLayout->addWidget(chkIncludeNameExt);
    AddRow(grid, 4, QStringLiteral("lblFilenameField"), QStringLiteral("Filename Field:"), nameRow, cbNameField);
    // The folder-field check box stands in the label column, so this row has no label.
    grid->addWidget(chkFolderField, 5, 0);
    grid->addWidget(cbbFolderField, 5, 1);
    AddRow(grid, 6, QStringLiteral("lblImortType"), QStringLiteral("Import Type"), rgImportType);
    auto *extRow = new QWidget;
    auto *extLayout = new QHBoxLayout(extRow);
    extLayout->setContentsMargins(0, 0, 0, 0);
    extLayout->addWidget(rgExt, 1);
    extLayout->addWidget(edtExt);
    AddRow(grid, 7, QStringLiteral("lblFileExt"), QStringLiteral("File Extension:"), extRow, rgExt);

    QWidget *settings = LayOutTaskForm(grid, {btnImport, btnStop, btnSave}, QStringLiteral("Log"), true);
    // The log pane always shows its vertical scroll bar.
    memOutput->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    resize(464, 532);
    // Nothing of the task changes while a run reads it.
    SetLockedDuringRun({settings, btnImport, btnSave});

    TVarnell *app = TVarnell::VarnellInstance();
    SetExecutor(
        TVarnellSessionObjectFactory(app->DBObjectFactory.get(), app->LobObjectFactory.get()).CreateImportExecutor());

    // Each loaded table refills the name and folder boxes with its non-LOB columns. The folder box
    // is left with no current item, so no folder column is chosen by default.
    m_tables = std::make_unique<TTablePicker>(cbbSchema, cbTable, cbLobField, [this](const TFieldTypesInfo &info) {
        SetItems(cbNameField, info.OtherFields);
        SetItems(cbbFolderField, info.OtherFields);
        cbbFolderField->setCurrentIndex(-1);
    });

    // Schema and table changes come from activated, so only the user's choices reload the lists,
    // not index changes made in code.
    GuardedConnect(cbbSchema, &QComboBox::activated, this, [this] { cbbSchemaChange(); });
    GuardedConnect(cbTable, &QComboBox::activated, this, [this] { cbTableChange(); });
    GuardedConnect(rgExt, &TRadioGroup::clicked, this, [this] { rgExtClick(); });
    // toggled fires on every state change, whether by click or by setChecked.
    GuardedConnect(chkFolderField, &QCheckBox::toggled, this, [this] { chkFolderFieldClick(); });
    GuardedConnect(edtLoadFolderBox, &TBrowseEdit::browse, this, [this] { browseFolder(); });
    GuardedConnect(btnImport, &QPushButton::clicked, this, [this] { btnImportClick(); });
    GuardedConnect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
}

TLobImportForm::~TLobImportForm() = default;

void TLobImportForm::InitLists()
{
    m_tables->Fill();
}

void TLobImportForm::SelectTable(const QString &schema, const QString &table)
{
    m_tables->Select(schema, table);
}

TLobImportSession *TLobImportForm::Session() const
{
    return static_cast<TLobImportSession *>(TaskSession());
}

void TLobImportForm::cbbSchemaChange()
{
    m_tables->SchemaChanged();
}

void TLobImportForm::cbTableChange()
{
    m_tables->TableChanged();
}

void TLobImportForm::rgExtClick()
{
    edtExt->setEnabled(rgExt->ItemIndex() == 1);
}

void TLobImportForm::chkFolderFieldClick()
{
    cbbFolderField->setEnabled(chkFolderField->isChecked());
}

// Copies each control into the session. The folder field is stored blank unless its check box is
// checked, so a name left in the disabled box is not saved.
void TLobImportForm::ControlsToSession()
{
    TLobImportSession &s = *Session();
    s.Schema = cbbSchema->currentText();
    // The table name comes from the picker rather than the combo box's text.
    s.Table = m_tables->TaskTable();
    s.LobField = cbLobField->currentText();
    s.LoadFolder = TaskFolder(edtLoadFolder->text());
    s.IncludeSubFolder = chkIncludeSubFolder->isChecked();
    s.NameField = cbNameField->currentText();
    s.HasFolderField = chkFolderField->isChecked();
    s.FolderField = s.HasFolderField ? cbbFolderField->currentText() : QString();
    s.IncludeNameExt = chkIncludeNameExt->isChecked();
    s.ImportType = rgImportType->ItemIndex();
    // The extension choice is kept by index, while the next line tests the chosen item's caption.
    s.ExtType = rgExt->ItemIndex();
    // "All" takes every file; with no choice the edit's text stands.
    s.Ext = rgExt->ItemText() == u"All" ? QString() : edtExt->text().trimmed();
}

void TLobImportForm::SessionToControls()
{
    const TLobImportSession &s = *Session();
    QStringList &missing = MissingNames();
    // When Show returns false, the three column boxes are emptied instead of matched to the saved
    // names.
    if (m_tables->Show(s.Schema, s.Table, missing)) {
        ShowSaved(cbLobField, s.LobField, QStringLiteral("LOB field"), missing);
        ShowSaved(cbNameField, s.NameField, QStringLiteral("file name field"), missing);
        // The folder field is reported missing only when the task uses it; otherwise SelectEqual
        // matches it without adding to the missing names.
        if (s.HasFolderField)
            ShowSaved(cbbFolderField, s.FolderField, QStringLiteral("folder field"), missing);
        else
            SelectEqual(cbbFolderField, s.FolderField);
    } else {
        for (QComboBox *box : {cbLobField, cbNameField, cbbFolderField})
            box->clear();
    }
    edtLoadFolder->setText(s.LoadFolder);
    SetGroupIndex(rgExt, s.ExtType);
    // The extension edit's enabled state is set directly from the restored choice.
    edtExt->setEnabled(rgExt->ItemIndex() == 1);
    edtExt->setText(s.Ext);
    SetGroupIndex(rgImportType, s.ImportType);
    chkIncludeSubFolder->setChecked(s.IncludeSubFolder);
    chkIncludeNameExt->setChecked(s.IncludeNameExt);
    // setChecked emits toggled only when the state changes, so chkFolderFieldClick is called again
    // to set the box's state even when the restored value equals the current one.
    chkFolderField->setChecked(s.HasFolderField);
    chkFolderFieldClick();
}

// Checks run in order, and the first failure is refused with its control; only when all pass does
// it return true. The custom extension must be non-blank only when "Custom" (index 1) is chosen.
bool TLobImportForm::ValidateInput()
{
    // The folder is trimmed before it is compared with blanks and the placeholder.
    const QString folder = edtLoadFolder->text().trimmed();
    if (cbTable->currentText().isEmpty())
        Refuse(QStringLiteral("select a table"), cbTable);
    else if (cbLobField->currentText().isEmpty())
        Refuse(QStringLiteral("select a lob field"), cbLobField);
    else if (cbNameField->currentText().isEmpty())
        Refuse(QStringLiteral("select a field as name"), cbNameField);
    else if (chkFolderField->isChecked() && cbbFolderField->currentText().isEmpty())
        Refuse(QStringLiteral("select a folder field "), cbbFolderField);
    else if (rgExt->ItemIndex() == 1 && edtExt->text().trimmed().isEmpty())
        Refuse(QStringLiteral("input file extension"), edtExt);
    else if (folder.isEmpty() || folder == TTaskSession::SelectADirectory)
        Refuse(QStringLiteral("select a directory"), edtLoadFolder);
    else
        return true;
    return false;
}

void TLobImportForm::btnImportClick()
{
    // A click during a run, or with invalid input, starts nothing.
    if (Running() || !ValidateInput())
        return;
    RunImport();
}

void TLobImportForm::browseFolder()
{
    BrowseFolderInto(this, edtLoadFolder, QStringLiteral("Load From"));
}
