/*
 * Lets the user pick a table and LOB column, with an optional where clause, and merge that
 * column's values into one chosen file. The constructor builds the controls, hands the three combo
 * boxes to a table picker that fills and chains them, and wires the handlers. Save checks the
 * input, then RunMerge builds a fresh merger from the controls, points the shared progress display
 * at its status and runs it. Stop reaches that merger only while a run holds it.
 */
#include "ui/taskforms/ULobMergeForm.h"

#include "db/UDBObjectFactory.h"
#include "db/UFieldTypesInfo.h"
#include "gui/UCommandGuard.h"
#include "gui/UFormControls.h"
#include "gui/UPromptService.h"
#include "lob/ULobMerger.h"
#include "ui/taskforms/ULobTaskFormUtil.h"
#include "ui/taskforms/UProgressConvertOutputer.h"

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace LobTaskFormUtil;

TLobMergeForm::TLobMergeForm(QWidget *parent) : TLobTaskFormBase(parent)
{
    setObjectName(QStringLiteral("LobMergeForm"));
    setWindowTitle(QStringLiteral("Merge LOBs to a file"));
    setSizeGripEnabled(true);

    cbbSchema = NewComboBox(QStringLiteral("cbbSchema"));
    cbTable = NewComboBox(QStringLiteral("cbTable"));
    cbTable->setEditable(true);
    cbTable->setInsertPolicy(QComboBox::NoInsert);
    MatchNamesByCase(cbTable);
    cbLobField = NewComboBox(QStringLiteral("cbLobField"));
    cbLobField->setEditable(true);
    cbLobField->setInsertPolicy(QComboBox::NoInsert);
    MatchNamesByCase(cbLobField);
    memWhere = NewSqlMemo();
    memWhere->setObjectName(QStringLiteral("memWhere"));
    memWhere->setToolTip(WhereHint());
    memWhere->setMaximumHeight(60);
    edtSaveFileBox = new TBrowseEdit(QStringLiteral("edtSaveFile"));
    edtSaveFile = edtSaveFileBox->Edit();
    btnSave = new QPushButton(QStringLiteral("Save"));
    btnSave->setObjectName(QStringLiteral("btnSave"));

    auto *grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    AddRow(grid, 0, QStringLiteral("lbl1"), QStringLiteral("Schema"), cbbSchema);
    AddRow(grid, 1, QStringLiteral("Label5"), QStringLiteral("Table: "), cbTable);
    AddRow(grid, 2, QStringLiteral("Label1"), QStringLiteral("Lob Field: "), cbLobField);
    AddRow(grid, 3, QStringLiteral("lblWhere"), QStringLiteral("Where clause:"), memWhere);
    AddRow(grid, 4, QStringLiteral("lbl2"), QStringLiteral("Save to file: "), edtSaveFileBox, edtSaveFile);
    QWidget *settings = LayOutTaskForm(grid, {btnSave, btnStop}, QStringLiteral("Output"), false);
    resize(464, 342);
    // Nothing of the task changes while a run reads it.
    SetLockedDuringRun({settings, btnSave});

    // The picker keeps the three boxes in step: a schema change refills the tables, a table change
    // refills the columns.
    m_tables = std::make_unique<TTablePicker>(cbbSchema, cbTable, cbLobField);

    GuardedConnect(cbbSchema, &QComboBox::activated, this, [this] { cbbSchemaChange(); });
    GuardedConnect(cbTable, &QComboBox::activated, this, [this] { cbTableChange(); });
    GuardedConnect(cbTable, &QComboBox::editTextChanged, this, [this] { tableTyped(); });
    GuardedConnect(edtSaveFileBox, &TBrowseEdit::browse, this, [this] { browseFile(); });
    GuardedConnect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
}

TLobMergeForm::~TLobMergeForm() = default;

void TLobMergeForm::InitLists()
{
    m_tables->Fill();
}

void TLobMergeForm::cbbSchemaChange()
{
    m_tables->SchemaChanged();
}

void TLobMergeForm::cbTableChange()
{
    m_tables->TableChanged();
}

void TLobMergeForm::tableTyped()
{
    // Half a name typed is no error: the columns load once the text names a table.
    if (cbTable->findText(cbTable->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
        cbLobField->clear();
        return;
    }
    cbTableChange();
}

bool TLobMergeForm::ValidateInput()
{
    // Checked in this order, and only the first empty box is reported and focused. The schema and
    // the where clause may stay empty.
    if (cbTable->currentText().isEmpty())
        Refuse(QStringLiteral("select a table"), cbTable);
    else if (cbLobField->currentText().isEmpty())
        Refuse(QStringLiteral("select a lob field"), cbLobField);
    else if (edtSaveFile->text().isEmpty())
        Refuse(QStringLiteral("select a file"), edtSaveFile);
    else
        return true;
    return false;
}

void TLobMergeForm::btnSaveClick()
{
    // Returning silently during a run keeps the checks from showing messages while the merge runs.
    if (Running() || !ValidateInput())
        return;
    RunMerge();
}

void TLobMergeForm::RunMerge()
{
    RunGuarded([this] {
        // Each run gets a new merger on the factory's connection, so nothing from an earlier merge
        // carries over.
        m_merger = std::make_unique<TLobMerger>(LobTaskFormUtil::Factory()->GetConnection());
        struct TFree {
            std::unique_ptr<TLobMerger> &merger;
            ~TFree() { merger.reset(); }
        } free{m_merger};
        m_merger->SetSchema(cbbSchema->currentText());
        m_merger->SetTable(cbTable->currentText());
        m_merger->SetWhere(memWhere->toPlainText());
        m_merger->SetLobField(cbLobField->currentText());
        // The file name is shown with native separators but handed over with forward slashes.
        m_merger->SetTargetFile(QDir::fromNativeSeparators(edtSaveFile->text()));
        // No reset: a second merge adds to what the first showed.
        Outputer()->SetConvertStatus(&m_merger->Status());
        Outputer()->Prepare();
        m_merger->Execute();
    });
}

void TLobMergeForm::StopRun()
{
    // Stop and a close during a run both end here; with no merger there is nothing to stop.
    if (m_merger)
        m_merger->Stop();
}

void TLobMergeForm::browseFile()
{
    const QString file = Prompt()->SaveFile(this, QStringLiteral("Save to file"), edtSaveFile->text(),
                                            QStringLiteral("All files (*.*)|*.*"), QString());
    // A cancelled dialog gives an empty name and leaves the current text as it was.
    if (!file.isEmpty())
        edtSaveFile->setText(QDir::toNativeSeparators(file));
}
