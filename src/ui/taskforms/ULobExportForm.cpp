/*
 * Edits, runs and saves a LOB export task. The constructor builds the controls and wires them. A
 * TTablePicker fills the schema, table and LOB lists and hands each table's column info to
 * FillFieldLists, while query mode learns its columns by opening the query on a read-only
 * connection. SessionToControls and ControlsToSession copy between the controls and the
 * TLobExportSession. The export button runs ValidateInput and then the task through the base form.
 */
#include "ui/taskforms/ULobExportForm.h"

#include "db/UDBDictionary.h"
#include "db/UDBObjectFactory.h"
#include "db/UFieldTypesInfo.h"
#include "gui/UCommandGuard.h"
#include "gui/UFormControls.h"
#include "gui/UPromptService.h"
#include "lob/ULobExportSession.h"
#include "lob/ULobExportSessionExecutor.h"
#include "lob/UVarnell.h"
#include "lob/UVarnellSessionObjectFactory.h"
#include "lob/UVarnellSettings.h"
#include "platform/Exceptions.h"
#include "platform/dac/UniQuery.h"
#include "platform/dac/UniReadOnlyGuard.h"
#include "ui/taskforms/ULobTaskFormUtil.h"
#include "ui/taskforms/UProgressConvertOutputer.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace LobTaskFormUtil;

namespace {
// Query mode shows the query editor in the place of schema, table and where.
void ShowQueryMode(TLobExportForm *f, bool query)
{
    // Each table-mode label is hidden together with its control, and the query label and editor
    // take the opposite state.
    for (QWidget *w : std::initializer_list<QWidget *>{f->lblSchema, f->cbbSchema, f->lblTable, f->cbTable, f->lblWhere,
                                                       f->memWhere})
        w->setVisible(!query);
    f->lblQuery->setVisible(query);
    f->edtQuery->setVisible(query);
}
}

// The form owns a new TLobExportSession through the base class; each control gets an object name
// matching its field.
TLobExportForm::TLobExportForm(QWidget *parent) : TLobSessionFormBase(std::make_unique<TLobExportSession>(), parent)
{
    setObjectName(QStringLiteral("LobExportForm"));
    setWindowTitle(QStringLiteral("Export Lob"));

    rgFromType = new TRadioGroup({QStringLiteral("Table"), QStringLiteral("Query")}, 2);
    rgFromType->setObjectName(QStringLiteral("rgFromType"));
    // The form opens in table mode, and ShowQueryMode(false) below makes the layout agree with
    // this index.
    rgFromType->SetItemIndex(0);
    cbbSchema = NewComboBox(QStringLiteral("cbbSchema"));
    edtQuery = NewSqlMemo();
    edtQuery->setObjectName(QStringLiteral("edtQuery"));
    // The query editor uses a monospaced font, falling back by style hint where Courier New is
    // missing.
    QFont courier(QStringLiteral("Courier New"), 10);
    courier.setStyleHint(QFont::Monospace);
    edtQuery->setFont(courier);
    cbTable = NewComboBox(QStringLiteral("cbTable"));
    memWhere = NewSqlMemo();
    memWhere->setObjectName(QStringLiteral("memWhere"));
    memWhere->setToolTip(WhereHint());
    memWhere->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memWhere->setMaximumHeight(60);
    cbLobField = NewComboBox(QStringLiteral("cbLobField"));
    btnShowLob = new QPushButton(QStringLiteral("Show Lob Field"));
    btnShowLob->setObjectName(QStringLiteral("btnShowLob"));
    rgName = new TRadioGroup({QStringLiteral("By Field"), QStringLiteral("By Serial")}, 1);
    rgName->setObjectName(QStringLiteral("rgName"));
    // The defaults are: files named by serial number, extension "Custom" with "dat", the save
    // folder set to the placeholder that ValidateInput refuses, no sub-folders, and 100 files per
    // sub-folder within 1 to 10000.
    rgName->SetItemIndex(1);
    cbNameField = NewComboBox(QStringLiteral("cbNameField"));
    rgExt = new TRadioGroup({QStringLiteral("By Field"), QStringLiteral("Custom")}, 1);
    rgExt->setObjectName(QStringLiteral("rgExt"));
    rgExt->SetItemIndex(1);
    cbExtField = NewComboBox(QStringLiteral("cbExtField"));
    edtExt = new QLineEdit(QStringLiteral("dat"));
    edtExt->setObjectName(QStringLiteral("edtExt"));
    edtExt->setAccessibleName(QStringLiteral("Custom"));
    deSaveToBox = new TBrowseEdit(QStringLiteral("deSaveTo"));
    deSaveTo = deSaveToBox->Edit();
    deSaveTo->setText(TTaskSession::SelectADirectory);
    rgSubFolders = new TRadioGroup(
        {QStringLiteral("Do Not Create"), QStringLiteral("Create Per"), QStringLiteral("Create By Field")}, 1);
    rgSubFolders->setObjectName(QStringLiteral("rgSubFolders"));
    rgSubFolders->SetItemIndex(0);
    seSubCount = new QSpinBox;
    seSubCount->setObjectName(QStringLiteral("seSubCount"));
    seSubCount->setRange(1, 10000);
    seSubCount->setValue(100);
    cbSubFolderField = NewComboBox(QStringLiteral("cbSubFolderField"));
    btnExport = new QPushButton(QStringLiteral("Export"));
    btnExport->setObjectName(QStringLiteral("btnExport"));
    btnSave = new QPushButton(QStringLiteral("Save Task"));
    btnSave->setObjectName(QStringLiteral("btnSave"));

    auto *grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    AddRow(grid, 0, QStringLiteral("lblFromType"), QStringLiteral("From"), rgFromType);
    lblSchema = AddRow(grid, 1, QStringLiteral("lblSchema"), QStringLiteral("Schema"), cbbSchema);
    lblQuery = AddRow(grid, 2, QStringLiteral("lblQuery"), QStringLiteral("Query"), edtQuery);
    lblTable = AddRow(grid, 3, QStringLiteral("lblTable"), QStringLiteral("Table: "), cbTable);
    lblWhere = AddRow(grid, 4, QStringLiteral("lblWhere"), QStringLiteral("Where clause:"), memWhere);
    auto *lobRow = new QWidget;
    auto *lobLayout = new QHBoxLayout(lobRow);
    lobLayout->setContentsMargins(0, 0, 0, 0);
    lobLayout->addWidget(cbLobField, 1);
    lobLayout->addWidget(btnShowLob);
    AddRow(grid, 5, QStringLiteral("Label1"), QStringLiteral("Lob Field: "), lobRow, cbLobField);

    auto *nameBox = new QWidget;
    auto *nameLayout = new QGridLayout(nameBox);
    nameLayout->setContentsMargins(0, 0, 0, 0);
    nameLayout->addWidget(rgName, 0, 0, 2, 1);
    nameLayout->addWidget(cbNameField, 0, 1);
    auto *serial = new QLabel(QStringLiteral("1, 2, 3 ..."));
    serial->setObjectName(QStringLiteral("Label7"));
    nameLayout->addWidget(serial, 1, 1);
    nameLayout->setColumnStretch(1, 1);
    AddRow(grid, 6, QStringLiteral("Label6"), QStringLiteral("File Name:"), nameBox, rgName);
    // A field box beside a radio group takes, as its accessible name, the caption of the radio
    // choice it serves.
    cbNameField->setAccessibleName(QStringLiteral("By Field"));

    auto *extBox = new QWidget;
    auto *extLayout = new QGridLayout(extBox);
    extLayout->setContentsMargins(0, 0, 0, 0);
    extLayout->addWidget(rgExt, 0, 0, 2, 1);
    extLayout->addWidget(cbExtField, 0, 1);
    extLayout->addWidget(edtExt, 1, 1);
    extLayout->setColumnStretch(1, 1);
    AddRow(grid, 7, QStringLiteral("Label2"), QStringLiteral("File Extension:"), extBox, rgExt);
    cbExtField->setAccessibleName(QStringLiteral("By Field"));

    AddRow(grid, 8, QStringLiteral("Label3"), QStringLiteral("Save To: "), deSaveToBox, deSaveTo);

    auto *subBox = new QWidget;
    auto *subLayout = new QGridLayout(subBox);
    subLayout->setContentsMargins(0, 0, 0, 0);
    subLayout->addWidget(rgSubFolders, 0, 0, 3, 1);
    auto *perRow = new QHBoxLayout;
    perRow->addWidget(seSubCount);
    auto *files = new QLabel(QStringLiteral("Files"));
    files->setObjectName(QStringLiteral("Label4"));
    files->setBuddy(seSubCount);
    perRow->addWidget(files);
    perRow->addStretch(1);
    subLayout->addLayout(perRow, 1, 1);
    subLayout->addWidget(cbSubFolderField, 2, 1);
    subLayout->setColumnStretch(1, 1);
    AddRow(grid, 9, QStringLiteral("Label5"), QStringLiteral("Sub Folders:"), subBox, rgSubFolders);
    cbSubFolderField->setAccessibleName(QStringLiteral("Create By Field"));

    QWidget *settings = LayOutTaskForm(grid, {btnExport, btnStop, btnSave}, QStringLiteral("Log"), true);
    resize(474, 592);
    // Nothing of the task changes while a run reads it.
    SetLockedDuringRun({settings, btnExport, btnSave});
    ShowQueryMode(this, false);

    TVarnell *app = TVarnell::VarnellInstance();
    // The export executor comes from the application's database and LOB object factories.
    SetExecutor(
        TVarnellSessionObjectFactory(app->DBObjectFactory.get(), app->LobObjectFactory.get()).CreateExportExecutor());

    // This runs with the columns of each table the picker loads. If that leaves the name list
    // empty, the columns are learned instead by opening the table's exact select-all statement as
    // a query.
    m_tables = std::make_unique<TTablePicker>(cbbSchema, cbTable, cbLobField, [this](const TFieldTypesInfo &info) {
        FillFieldLists(info);
        // A table whose columns the dictionary cannot tell: its select does.
        if (cbNameField->count() == 0)
            LoadQueryFields(
                Factory()->GetDBDictionary()->GetExactSelectAllSQL(cbbSchema->currentText(), cbTable->currentText()));
    });

    GuardedConnect(rgFromType, &TRadioGroup::clicked, this, [this] { rgFromTypeClick(); });
    GuardedConnect(cbbSchema, &QComboBox::activated, this, [this] { cbbSchemaChange(); });
    GuardedConnect(cbTable, &QComboBox::activated, this, [this] { cbTableChange(); });
    GuardedConnect(btnShowLob, &QPushButton::clicked, this, [this] { btnShowLobClick(); });
    // The custom extension edit is usable only while "Custom" (index 1) is chosen.
    GuardedConnect(rgExt, &TRadioGroup::clicked, this, [this] { edtExt->setEnabled(rgExt->ItemIndex() == 1); });
    GuardedConnect(deSaveToBox, &TBrowseEdit::browse, this, [this] { browseFolder(); });
    GuardedConnect(btnExport, &QPushButton::clicked, this, [this] { btnExportClick(); });
    GuardedConnect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
}

TLobExportForm::~TLobExportForm() = default;

void TLobExportForm::InitLists()
{
    m_tables->Fill();
}

void TLobExportForm::SelectTable(const QString &schema, const QString &table)
{
    m_tables->Select(schema, table);
}

TLobExportSession *TLobExportForm::Session() const
{
    return static_cast<TLobExportSession *>(TaskSession());
}

void TLobExportForm::cbbSchemaChange()
{
    m_tables->SchemaChanged();
}

void TLobExportForm::cbTableChange()
{
    m_tables->TableChanged();
}

// The LOB box lists only LOB columns. The name, extension and sub-folder boxes list every column
// when GetUseLobValueAsName holds, and otherwise only the non-LOB ones.
void TLobExportForm::FillFieldLists(const TFieldTypesInfo &info)
{
    SetItems(cbLobField, info.LobFields);
    const QStringList &list = GetUseLobValueAsName() ? info.AllFields : info.OtherFields;
    SetItems(cbExtField, list);
    SetItems(cbNameField, list);
    SetItems(cbSubFolderField, list);
}

void TLobExportForm::LoadQueryFields(const QString &sql)
{
    // The three boxes are emptied first, so a failed read leaves them empty rather than showing
    // another source's columns. The sub-folder box is refilled by FillFieldLists only on success.
    cbLobField->clear();
    cbNameField->clear();
    cbExtField->clear();
    // Learning the columns opens the text: the database runs it as the export
    // does, as one statement that only reads, on a read-only connection.
    TReadOnlyGuard readOnly(Factory()->GetConnection());
    TQueryFieldTypesInfo info;
    info.SetConnection(Factory()->GetConnection());
    info.Query()->Options().OneReadingStatement = true;
    readOnly.Begin();
    try {
        info.LoadFromSQL(sql);
    } catch (const Exception &e) {
        // The rethrown message adds the rule and the query text to the database's message.
        throw Exception(
            QStringLiteral("The query must be one statement that only reads data (%1): %2").arg(e.message(), sql));
    }
    readOnly.End();
    FillFieldLists(info);
}

QString TLobExportForm::GetQueryText() const
{
    // "select * from t;  " becomes "select * from t". Only one final semicolon goes, so "x;;"
    // keeps "x;".
    QString text = edtQuery->toPlainText().trimmed();
    if (text.endsWith(QLatin1Char(';')))
        text.chop(1);
    return text;
}

void TLobExportForm::ShowQueryFields()
{
    LoadQueryFields(GetQueryText());
}

void TLobExportForm::ClearColumnBoxes()
{
    // Unlike LoadQueryFields, this also empties the sub-folder box, leaving no column chosen
    // anywhere.
    for (QComboBox *box : {cbLobField, cbNameField, cbExtField, cbSubFolderField})
        box->clear();
}

void TLobExportForm::rgFromTypeClick()
{
    // Any index but 0, including none chosen, counts as query mode.
    const bool query = rgFromType->ItemIndex() != 0;
    ShowQueryMode(this, query);
    // Entering query mode drops the table's columns, which the query may not have; the query's own
    // columns arrive only through Show Lob Field. Back in table mode, the current table's columns
    // are reloaded.
    if (query)
        ClearColumnBoxes();
    else
        cbTableChange();
}

void TLobExportForm::btnShowLobClick()
{
    // A blank query is not opened, so the button then does nothing; in table mode it reloads the
    // table's columns.
    if (rgFromType->ItemIndex() != 0) {
        if (!edtQuery->toPlainText().trimmed().isEmpty())
            ShowQueryFields();
    } else {
        cbTableChange();
    }
}

void TLobExportForm::ControlsToSession()
{
    TLobExportSession &s = *Session();
    s.FromType = rgFromType->ItemIndex();
    s.Schema = cbbSchema->currentText();
    // The table name comes from the picker, not from the combo box's text.
    s.Table = m_tables->TaskTable();
    // The task file keeps no blanks at the ends of a value: neither does the
    // run from the form, which would otherwise write to another folder than
    // the checked one, and a saved task would count as changed.
    s.Where = OneLine(memWhere->toPlainText()).trimmed();
    // A query hidden by table mode must not run instead of the table.
    s.Query = s.FromType == 0 ? QString() : OneLine(GetQueryText());
    s.LobField = cbLobField->currentText();
    s.NameType = rgName->ItemIndex();
    s.NameField = cbNameField->currentText();
    s.ExtType = rgExt->ItemIndex();
    s.ExtField = cbExtField->currentText();
    // The custom extension is kept trimmed, as the where clause above is.
    s.Ext = edtExt->text().trimmed();
    s.UnloadFolder = TaskFolder(deSaveTo->text());
    s.SetSubFolderCreateType(rgSubFolders->ItemIndex());
    s.SubCount = seSubCount->value();
    s.SubField = cbSubFolderField->currentText();
}

void TLobExportForm::SessionToControls()
{
    const TLobExportSession &s = *Session();
    {
        // Signals from the group are blocked while its index is set, so the mode takes effect only
        // through the explicit rgFromTypeClick calls below, after the table is shown in query
        // mode.
        QSignalBlocker block(rgFromType);
        SetGroupIndex(rgFromType, s.FromType);
    }
    // MissingNames collects saved names the lists lack. Query mode passes its table through a
    // throwaway list, so a table it does not use is not reported.
    QStringList &missing = MissingNames();
    bool columnsShown = true;
    if (rgFromType->ItemIndex() != 0) {
        // Unused by a query, the table and where clause stay in the task for
        // table mode: unshown, they would be saved as the first table and none.
        QStringList unused;
        m_tables->Show(s.Schema, s.Table, unused);
        memWhere->setPlainText(s.Where);
        // In query mode this clears the column boxes and swaps in the editor; the query's own
        // columns are then read only when its text is not blank.
        rgFromTypeClick();
        edtQuery->setPlainText(s.Query);
        if (!s.Query.trimmed().isEmpty()) {
            // A query that no longer reads (a table dropped since) must not
            // keep its task from opening: it is told, and can be mended here.
            try {
                ShowQueryFields();
            } catch (const Exception &e) {
                ClearColumnBoxes();
                columnsShown = false;
                // The warning is parented to the form only once the form is shown; before that,
                // the form's parent widget is used.
                Prompt()->Message(isVisible() ? this : parentWidget(), TPromptKind::Warning, QStringLiteral("Quorvane"),
                                  QStringLiteral("The columns of the task's query could not be read, so its column "
                                                 "boxes are left empty:\r\n")
                                      + e.message());
            }
        }
    } else {
        // In table mode the mode switch comes first, and then Show selects the saved table; when
        // Show returns false, the column boxes stay empty.
        rgFromTypeClick();
        columnsShown = m_tables->Show(s.Schema, s.Table, missing);
        if (!columnsShown)
            ClearColumnBoxes();
        memWhere->setPlainText(s.Where);
    }
    SetGroupIndex(rgName, s.NameType);
    SetGroupIndex(rgExt, s.ExtType);
    // A column the run takes and the list lacks is left unchosen; one it does not take as before.
    const auto show = [&](QComboBox *box, const QString &name, const QString &what, bool used) {
        if (columnsShown && used)
            ShowSaved(box, name, what, missing);
        else
            SelectEqual(box, name);
    };
    show(cbLobField, s.LobField, QStringLiteral("LOB field"), true);
    show(cbNameField, s.NameField, QStringLiteral("file name field"), rgName->ItemIndex() == 0);
    show(cbExtField, s.ExtField, QStringLiteral("extension field"), rgExt->ItemIndex() == 0);
    // The extension edit's enabled state is set directly from the restored choice.
    edtExt->setEnabled(rgExt->ItemIndex() == 1);
    edtExt->setText(s.Ext);
    deSaveTo->setText(s.UnloadFolder);
    SetGroupIndex(rgSubFolders, s.SubFolderCreateType);
    seSubCount->setValue(s.SubCount); // held within the spin box's range
    // The sub-folder field matters only for "Create By Field" (index 2).
    show(cbSubFolderField, s.SubField, QStringLiteral("sub-folder field"), rgSubFolders->ItemIndex() == 2);
}

bool TLobExportForm::ValidateInput()
{
    // Checks run in order, and the first failure is refused with its control; only when all pass
    // does it return true.
    const bool tableMode = rgFromType->ItemIndex() == 0;
    // The folder is checked trimmed, both for blanks and for existence, while the placeholder is
    // compared untrimmed.
    const QString folder = deSaveTo->text();
    if (tableMode && cbTable->currentText().isEmpty())
        Refuse(QStringLiteral("select a table"), cbTable);
    else if (!tableMode && GetQueryText().isEmpty())
        Refuse(QStringLiteral("input a query"), edtQuery);
    else if (cbLobField->currentText().isEmpty())
        Refuse(QStringLiteral("select a lob field"), cbLobField);
    else if (rgName->ItemIndex() == 0 && cbNameField->currentText().isEmpty())
        Refuse(QStringLiteral("select a field as name"), cbNameField);
    else if (rgExt->ItemIndex() == 0 && cbExtField->currentText().isEmpty())
        Refuse(QStringLiteral("select a field as file extension"), cbExtField);
    else if (folder.trimmed().isEmpty()
             || folder == TTaskSession::SelectADirectory) // blanks would mean the current folder
        Refuse(QStringLiteral("select a directory"), deSaveTo);
    else if (!QDir(folder.trimmed()).exists())
        Refuse(QStringLiteral("The \"Save To\" folder is not exists."), deSaveTo);
    else if (rgSubFolders->ItemIndex() == 2 && cbSubFolderField->currentText().isEmpty())
        Refuse(QStringLiteral("select a field as sub folder"), cbSubFolderField);
    else
        return true;
    return false;
}

void TLobExportForm::btnExportClick()
{
    // A click during a run, or with invalid input, starts nothing.
    if (Running() || !ValidateInput())
        return;
    RunExport();
}

void TLobExportForm::browseFolder()
{
    BrowseFolderInto(this, deSaveTo, QStringLiteral("Save To"));
}
