/*
 * Builds the table design dialog. It holds a schema and table name, a Columns grid and an Indexes
 * grid, plus a read-only SQL view that replaces the design panel when chosen. The table creator
 * given to SetTableCreator supplies the data type list, decides which column flags and whether the
 * Indexes tab show, and normalizes and checks names. On OK the grids are validated and read into a
 * TTableInfo that is lent to the creator for one call. CreateTable then runs it and reports
 * through the SQL message form. LoadFieldList and LoadTableInfo fill the grids; ShowTableStruct
 * uses the latter read-only.
 */
#include "ui/mainwindow/UCreateTableDlg.h"

#include "db/UDBDictionary.h"
#include "db/UDBObjectFactory.h"
#include "db/UTableCreator.h"
#include "db/UTableInfo.h"
#include "gui/UBusyCursor.h"
#include "gui/UCommandGuard.h"
#include "gui/UPromptService.h"
#include "gui/USqlHighlighter.h"
#include "platform/URttiUtil.h"
#include "platform/UStrings.h"
#include "shell/UDataStructUtil.h"
#include "shell/ULog.h"
#include "ui/mainwindow/USqlMessageForm.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace {
// The index type choices. Row kinds index into this list, and position 0 (UNIQUE) is what a newly
// inserted index row gets.
const QStringList kIndexKinds = {QStringLiteral("UNIQUE"), QStringLiteral("NON_UNIQUE")};

// The creator builds from the description for the length of a scope only:
// the description is freed right after.
struct TLentTableInfo {
    TTableCreator *creator;
    // The destructor also runs when CreateTable throws, so the creator never keeps a pointer to
    // the local description once the scope ends.
    TLentTableInfo(TTableCreator *c, TTableInfo *info) : creator(c) { creator->SetTableInfo(info); }
    ~TLentTableInfo() { creator->SetTableInfo(nullptr); }
};

// A cell edited in a drop-down list (editable: any text may be typed too).
class TComboDelegate : public QStyledItemDelegate {
public:
    // Items is filled after construction, and each editor copies whatever Items holds when editing
    // starts.
    TComboDelegate(bool editable, QObject *parent) : QStyledItemDelegate(parent), m_editable(editable) {}
    QStringList Items;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *combo = new QComboBox(parent);
        combo->setEditable(m_editable);
        combo->addItems(Items);
        return combo;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *combo = static_cast<QComboBox *>(editor);
        const QString text = index.data().toString();
        // MatchFixedString ignores case, so "integer" selects "INTEGER". In a non-editable combo
        // an unmatched text leaves the first item current, and that item is what setModelData
        // writes back.
        const int at = combo->findText(text, Qt::MatchFixedString);
        if (at >= 0)
            combo->setCurrentIndex(at);
        else if (m_editable)
            combo->setEditText(text);
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        // currentText is stored as shown, so a type typed into the editable combo is kept
        // verbatim.
        model->setData(index, static_cast<QComboBox *>(editor)->currentText());
    }

private:
    bool m_editable;
};

QTableWidgetItem *textItem(const QString &text)
{
    return new QTableWidgetItem(text);
}

QTableWidgetItem *checkItem(bool checked)
{
    auto *item = new QTableWidgetItem;
    // Without ItemIsEditable the cell has no text editor and changes only through its check box.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

QString cellText(const QTableWidget *grid, int row, int column)
{
    const QTableWidgetItem *item = grid->item(row, column);
    return item ? item->text() : QString();
}

bool cellChecked(const QTableWidget *grid, int row, int column)
{
    const QTableWidgetItem *item = grid->item(row, column);
    return item && item->checkState() == Qt::Checked;
}

QString flagText(bool on)
{
    // Flags are written as "-1" for on and "0" for off. LoadTableInfo reads them back with
    // TTableCreator::ReadFlag.
    return on ? QStringLiteral("-1") : QStringLiteral("0");
}

QToolButton *rowButton(const QString &name, const QString &hint, const QString &text, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(hint);
    button->setAccessibleName(hint);
    return button;
}

// A grid page: the grid with its insert and delete buttons on the right.
QWidget *gridPage(QTableWidget *grid, QToolButton *insert, QToolButton *remove)
{
    // The grid's parent is its tab page, so the layout built here is installed on that page.
    auto *page = grid->parentWidget();
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(insert);
    buttons->addWidget(remove);
    buttons->addStretch();
    auto *layout = new QHBoxLayout(page);
    layout->addWidget(grid, 1);
    layout->addLayout(buttons);
    return page;
}
}

TCreateTableDlg::TCreateTableDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CreateTableDlg"));
    setWindowTitle(QStringLiteral("Create Table"));
    CreateDesignPanel();
    CreateSqlPanel();
    QLayout *buttons = CreateButtons();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pnlDesign, 1);
    layout->addWidget(pnlSql, 1);
    layout->addLayout(buttons);
    // The designed size, wider when the captions need it: no column hidden at first sight.
    int gridWidth = grdColumns->verticalHeader()->sizeHint().width() + 2 * grdColumns->frameWidth();
    for (int c = 0; c < grdColumns->columnCount(); ++c)
        gridWidth += grdColumns->columnWidth(c);
    resize(qMax(644, gridWidth + btnInsertColumn->sizeHint().width() + 70), 388);

    // One message form is created here and reused for every CreateTable report.
    MessageForm = new TSqlMessageForm(this);

    GuardedConnect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    GuardedConnect(pmiViewSQL, &QAction::triggered, this, [this] { pmiViewSQLClick(); });
    connect(pmiViewForm, &QAction::triggered, this, [this] { pmiViewFormClick(); });
    // itemChanged fires for any cell, check toggles included. Rows filled with signals blocked do
    // not reach grdColumnsAfterEdit.
    connect(grdColumns, &QTableWidget::itemChanged, this,
            [this](QTableWidgetItem *item) { grdColumnsAfterEdit(item->column(), item->row()); });
    connect(btnInsertColumn, &QToolButton::clicked, this, [this] { InsertRow(grdColumns); });
    connect(btnInsertIndex, &QToolButton::clicked, this, [this] { InsertRow(grdIndexes); });
    connect(btnDeleteColumn, &QToolButton::clicked, this,
            [this] { DeleteRow(grdColumns, QStringLiteral("Please select the COLUMN you want to delete.")); });
    connect(btnDeleteIndex, &QToolButton::clicked, this,
            [this] { DeleteRow(grdIndexes, QStringLiteral("Please select the INDEX you want to delete.")); });
    // Leaves Columns as the current tab.
    ActivateBothTabs();
}

void TCreateTableDlg::CreateDesignPanel()
{
    pnlDesign = new QWidget(this);
    pnlDesign->setObjectName(QStringLiteral("pnlDesign"));
    lblSchema = new QLabel(QStringLiteral("Schema"), pnlDesign);
    lblSchema->setObjectName(QStringLiteral("lblSchema"));
    cbbSchema = new QComboBox(pnlDesign);
    cbbSchema->setObjectName(QStringLiteral("cbbSchema"));
    lblSchema->setBuddy(cbbSchema);
    lbl1 = new QLabel(QStringLiteral("Table Name"), pnlDesign);
    lbl1->setObjectName(QStringLiteral("lbl1"));
    edtTableName = new QLineEdit(pnlDesign);
    edtTableName->setObjectName(QStringLiteral("edtTableName"));
    lbl1->setBuddy(edtTableName);

    pcTable = new QTabWidget(pnlDesign);
    pcTable->setObjectName(QStringLiteral("pcTable"));
    // The pages are created without a parent; addTab below reparents them into the tab widget.
    tsColumns = new QWidget;
    tsColumns->setObjectName(QStringLiteral("tsColumns"));
    tsIndexes = new QWidget;
    tsIndexes->setObjectName(QStringLiteral("tsIndexes"));

    // The grids are built before addTab, so each page already has its layout when it joins the
    // tabs.
    CreateColumnsGrid();
    CreateIndexesGrid();
    pcTable->addTab(tsColumns, QStringLiteral("Columns"));
    pcTable->addTab(tsIndexes, QStringLiteral("Indexes"));

    auto *names = new QHBoxLayout;
    names->addWidget(lblSchema);
    names->addWidget(cbbSchema, 1);
    names->addSpacing(12);
    names->addWidget(lbl1);
    names->addWidget(edtTableName, 2);
    auto *design = new QVBoxLayout(pnlDesign);
    design->setContentsMargins(0, 0, 0, 0);
    design->addLayout(names);
    design->addWidget(pcTable, 1);
}

void TCreateTableDlg::CreateColumnsGrid()
{
    grdColumns = new QTableWidget(0, 6, tsColumns);
    grdColumns->setObjectName(QStringLiteral("grdColumns"));
    grdColumns->setAccessibleName(QStringLiteral("Columns"));
    grdColumns->setHorizontalHeaderLabels({QStringLiteral("Field Name"), QStringLiteral("Data Type"),
                                           QStringLiteral("Default "), QStringLiteral("Not Null"),
                                           QStringLiteral("Primary Key"), QStringLiteral("Auto Increament")});
    // The designed widths, or wider where the font needs room for a caption.
    const int columnWidths[] = {120, 120, 100, 60, 64, 88};
    // sectionSizeHint depends on the font, so a caption never gets less width than it needs.
    for (int c = 0; c < 6; ++c)
        grdColumns->setColumnWidth(c, qMax(columnWidths[c], grdColumns->horizontalHeader()->sectionSizeHint(c)));
    // The data type editor is an editable combo with no items yet; SetTableCreator fills them.
    grdColumns->setItemDelegateForColumn(clmDataType, new TComboDelegate(true, grdColumns));
    btnInsertColumn =
        rowButton(QStringLiteral("btnInsertColumn"), QStringLiteral("Insert Column"), QStringLiteral("+"), tsColumns);
    btnDeleteColumn =
        rowButton(QStringLiteral("btnDeleteColumn"), QStringLiteral("Delete Column"), QStringLiteral("-"), tsColumns);
    gridPage(grdColumns, btnInsertColumn, btnDeleteColumn);
}

void TCreateTableDlg::CreateIndexesGrid()
{
    grdIndexes = new QTableWidget(0, 3, tsIndexes);
    grdIndexes->setObjectName(QStringLiteral("grdIndexes"));
    grdIndexes->setAccessibleName(QStringLiteral("Indexes"));
    grdIndexes->setHorizontalHeaderLabels(
        {QStringLiteral("Index Name"), QStringLiteral("Columns"), QStringLiteral("Index Type")});
    grdIndexes->setColumnWidth(clmIndexName, 143);
    grdIndexes->setColumnWidth(clmColumns, 170);
    grdIndexes->setColumnWidth(clmIndexType, 120);
    // Index types come from a fixed, non-editable list, so only UNIQUE and NON_UNIQUE can be
    // picked.
    auto *kinds = new TComboDelegate(false, grdIndexes);
    kinds->Items = kIndexKinds;
    grdIndexes->setItemDelegateForColumn(clmIndexType, kinds);
    btnInsertIndex =
        rowButton(QStringLiteral("btnInsertIndex"), QStringLiteral("Insert Column"), QStringLiteral("+"), tsIndexes);
    btnDeleteIndex =
        rowButton(QStringLiteral("btnDeleteIndex"), QStringLiteral("Delete Column"), QStringLiteral("-"), tsIndexes);
    gridPage(grdIndexes, btnInsertIndex, btnDeleteIndex);
}

void TCreateTableDlg::CreateSqlPanel()
{
    pnlSql = new QWidget(this);
    pnlSql->setObjectName(QStringLiteral("pnlSql"));
    synSql = new QPlainTextEdit(pnlSql);
    synSql->setObjectName(QStringLiteral("synSql"));
    synSql->setAccessibleName(QStringLiteral("SQL"));
    // The SQL view is read-only and is refilled by ShowSql each time it is opened.
    synSql->setReadOnly(true);
    synSql->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The highlighter is parented to the document and needs no pointer kept.
    new TSqlHighlighter(synSql->document());
    auto *sqlLayout = new QVBoxLayout(pnlSql);
    sqlLayout->setContentsMargins(0, 0, 0, 0);
    sqlLayout->addWidget(synSql);
    // The design panel shows first; the view menu swaps the two panels.
    pnlSql->hide();
}

QLayout *TCreateTableDlg::CreateButtons()
{
    btnChangeView = new QToolButton(this);
    btnChangeView->setObjectName(QStringLiteral("btnChangeView"));
    btnChangeView->setText(QStringLiteral("View Form"));
    // InstantPopup opens the menu on a plain click. The button's caption names the current view.
    btnChangeView->setPopupMode(QToolButton::InstantPopup);
    btnChangeView->setToolButtonStyle(Qt::ToolButtonTextOnly);
    pmChangeView = new QMenu(btnChangeView);
    pmChangeView->setObjectName(QStringLiteral("pmChangeView"));
    pmiViewSQL = pmChangeView->addAction(QStringLiteral("View SQL"));
    pmiViewSQL->setObjectName(QStringLiteral("pmiViewSQL"));
    pmiViewForm = pmChangeView->addAction(QStringLiteral("View Form"));
    pmiViewForm->setObjectName(QStringLiteral("pmiViewForm"));
    btnChangeView->setMenu(pmChangeView);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnChangeView);
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);

    return buttons;
}

TCreateTableDlg::~TCreateTableDlg() = default;

void TCreateTableDlg::SetViewOnly()
{
    // In view-only mode the row buttons disappear and OK closes without creating anything.
    m_viewOnly = true;
    for (QToolButton *b : {btnInsertColumn, btnDeleteColumn, btnInsertIndex, btnDeleteIndex})
        b->hide();
}

void TCreateTableDlg::SetTableCreator(TTableCreator *creator)
{
    // The creator is not owned. A null creator only clears the pointer and leaves the grid and tab
    // settings as they were.
    m_creator = creator;
    if (!creator)
        return;
    // The static_cast holds because CreateColumnsGrid installed a TComboDelegate on this column.
    static_cast<TComboDelegate *>(grdColumns->itemDelegateForColumn(clmDataType))->Items = creator->FieldTypes();
    grdColumns->setColumnHidden(clmAutoInc, !creator->SupportsAutoIncrement());
    grdColumns->setColumnHidden(clmDefaultValue, !creator->SupportsDefaultValue());
    grdColumns->setColumnHidden(clmNotNull, !creator->SupportsNotNull());
    // The Indexes tab disappears when the creator has no index support, though rows already in
    // that grid stay.
    pcTable->setTabVisible(pcTable->indexOf(tsIndexes), creator->SupportsIndexes());
}

void TCreateTableDlg::SetDBDictionary(TDBDictionary *dictionary)
{
    m_dictionary = dictionary;
    const bool schemas = dictionary && dictionary->SupportsSchemas();
    lblSchema->setVisible(schemas);
    cbbSchema->setVisible(schemas);
    // The list is cleared in every case, so without schemas ReadTableInfo sends an empty Schema.
    cbbSchema->clear();
    if (!schemas)
        return;
    cbbSchema->addItems(dictionary->GetSchemas());
    const QString current = dictionary->CurrentSchema;
    // The dictionary's current schema wins; the default schema is used only when the current one
    // is empty.
    SelectSchema(current.isEmpty() ? dictionary->GetDefaultSchema() : current);
}

void TCreateTableDlg::SelectSchema(const QString &name)
{
    // The match is exact and case-sensitive. No match gives index -1, which leaves no schema
    // selected and an empty currentText.
    cbbSchema->setCurrentIndex(cbbSchema->findText(name, Qt::MatchFixedString | Qt::MatchCaseSensitive));
}

void TCreateTableDlg::SetTableName(const QString &name)
{
    // Needs a creator already set, since the name goes through NormalizeTableName.
    edtTableName->setText(m_creator->NormalizeTableName(name));
}

QString TCreateTableDlg::GetTableName() const
{
    return edtTableName->text();
}

void TCreateTableDlg::SetFieldList(QStringList *fields)
{
    // The list is not owned and is read only when LoadFieldList runs.
    m_fieldList = fields;
}

QString TCreateTableDlg::UniqueName(const QString &name, QStringList &used) const
{
    // The name is normalized, then passed through GetNextSeriesName, within the creator's field
    // name length, until no case-insensitive match remains in used. The result is added to used,
    // so later rows avoid it.
    QString unique = m_creator->NormalizeFieldName(name);
    const int limit = m_creator->GetMaxFieldNameLength();
    while (used.contains(unique, Qt::CaseInsensitive))
        unique = GetNextSeriesName(unique, limit, 4);
    used << unique;
    return unique;
}

void TCreateTableDlg::LoadFieldList()
{
    ClearGrids();
    if (!m_fieldList || m_fieldList->isEmpty())
        return;
    QStringList used;
    for (const QString &entry : std::as_const(*m_fieldList)) {
        // An entry is "name=type" or a bare name. "ID=INTEGER" gives the name ID and the type
        // INTEGER, and any empty type falls back to the creator's default.
        const QString name = entry.contains(QLatin1Char('=')) ? StringsName(entry) : entry;
        const QString type = StringsValueOf(entry);
        // Loaded fields start with no default value and with all three flags off.
        AddColumnRow(UniqueName(name, used), type.isEmpty() ? m_creator->DefaultFieldType() : type, QString(), false,
                     false, false);
    }
    ActivateBothTabs();
}

void TCreateTableDlg::LoadTableInfo(const TTableInfo &info)
{
    SelectSchema(info.Schema);
    SetTableName(info.TableName);
    ClearGrids();
    // A description without fields returns before the index rows are added and before
    // ActivateBothTabs runs.
    if (info.FieldNames.isEmpty())
        return;
    QStringList used;
    for (const QString &field : info.FieldNames) {
        // Each per-field value is looked up by field name in name=value lists. The flags go
        // through ReadFlag, the reverse of flagText.
        const QString type = StringsValue(info.FieldTypes, field);
        AddColumnRow(UniqueName(field, used), type.isEmpty() ? m_creator->DefaultFieldType() : type,
                     StringsValue(info.DefaultValues, field),
                     TTableCreator::ReadFlag(StringsValue(info.NotNulls, field)),
                     TTableCreator::ReadFlag(StringsValue(info.PrimaryKeys, field)),
                     TTableCreator::ReadFlag(StringsValue(info.AutoIncrements, field)));
    }
    // Each IndexColumns line is "name=columns". The kind is looked up by index name and matched to
    // kIndexKinds ignoring case. An unknown kind stays at -1, so value(-1) writes an empty type
    // cell.
    for (const QString &line : info.IndexColumns) {
        const QString name = StringsName(line);
        const QString kind = StringsValue(info.IndexKinds, name);
        int at = -1;
        for (int i = 0; i < kIndexKinds.size(); ++i)
            if (kIndexKinds[i].compare(kind, Qt::CaseInsensitive) == 0)
                at = i;
        // The index's column list goes through the creator's name case conversion.
        AddIndexRow(name, m_creator->ConvertNameCase(StringsValueOf(line)), at);
    }
    ActivateBothTabs();
}

bool TCreateTableDlg::ExecuteModal()
{
    exec();
    // The outcome is m_created, which OKBtnClick sets and Cancel clears, not exec's return value.
    return m_created;
}

void TCreateTableDlg::AddColumnRow(const QString &name, const QString &type, const QString &defaultValue, bool notNull,
                                   bool primaryKey, bool autoInc)
{
    // Blocking signals keeps itemChanged, and with it grdColumnsAfterEdit, from running for every
    // loaded cell.
    const QSignalBlocker block(grdColumns);
    const int row = grdColumns->rowCount();
    grdColumns->insertRow(row);
    grdColumns->setItem(row, clmFieldName, textItem(name));
    grdColumns->setItem(row, clmDataType, textItem(type));
    grdColumns->setItem(row, clmDefaultValue, textItem(defaultValue));
    grdColumns->setItem(row, clmNotNull, checkItem(notNull));
    grdColumns->setItem(row, clmPK, checkItem(primaryKey));
    grdColumns->setItem(row, clmAutoInc, checkItem(autoInc));
}

void TCreateTableDlg::AddIndexRow(const QString &name, const QString &columns, int kind)
{
    const int row = grdIndexes->rowCount();
    grdIndexes->insertRow(row);
    grdIndexes->setItem(row, clmIndexName, textItem(name));
    grdIndexes->setItem(row, clmColumns, textItem(columns));
    grdIndexes->setItem(row, clmIndexType, textItem(kIndexKinds.value(kind)));
}

void TCreateTableDlg::ClearGrids()
{
    grdColumns->setRowCount(0);
    grdIndexes->setRowCount(0);
}

void TCreateTableDlg::ActivateBothTabs()
{
    // Each page becomes current once, and Columns ends up current.
    pcTable->setCurrentWidget(tsIndexes);
    pcTable->setCurrentWidget(tsColumns);
}

void TCreateTableDlg::OKBtnClick()
{
    if (m_viewOnly) {
        accept();
        return;
    }
    // Cleared before validation, so a failed check or a failed run leaves it false and keeps the
    // dialog open.
    m_created = false;
    if (!ValidateInput())
        return;
    m_created = CreateTable();
    if (m_created)
        accept();
}

void TCreateTableDlg::CancelBtnClick()
{
    m_created = false;
    reject();
}

void TCreateTableDlg::pmiViewSQLClick()
{
    btnChangeView->setText(QStringLiteral("View SQL"));
    pnlDesign->hide();
    pnlSql->show();
    ShowSql();
}

void TCreateTableDlg::pmiViewFormClick()
{
    btnChangeView->setText(QStringLiteral("View Form"));
    pnlDesign->show();
    pnlSql->hide();
}

void TCreateTableDlg::grdColumnsAfterEdit(int column, int row)
{
    // Only unchecking Not Null acts: it clears Primary Key and Auto Increment on the same row. The
    // setCheckState calls fire itemChanged again, but for other columns, so the handler returns at
    // once.
    if (column != clmNotNull || cellChecked(grdColumns, row, clmNotNull))
        return;
    for (int c : {int(clmPK), int(clmAutoInc)})
        if (QTableWidgetItem *item = grdColumns->item(row, c))
            item->setCheckState(Qt::Unchecked);
}

void TCreateTableDlg::InsertRow(QTableWidget *grid)
{
    // The new row goes below the current one. With 3 rows and current row 1 it lands at 2; in an
    // empty grid it lands at 0; with rows but no current row (-1) it lands at 0.
    int current = grid->currentRow();
    if (current >= grid->rowCount())
        current = grid->rowCount() - 1;
    const int row = grid->rowCount() == 0 ? 0 : current + 1;
    // New cells are filled with signals blocked, so no edit handler runs for them.
    const QSignalBlocker block(grid);
    grid->insertRow(row);
    if (grid == grdColumns) {
        for (int c : {int(clmFieldName), int(clmDataType), int(clmDefaultValue)})
            grid->setItem(row, c, textItem(QString()));
        for (int c : {int(clmNotNull), int(clmPK), int(clmAutoInc)})
            grid->setItem(row, c, checkItem(false));
    } else {
        grid->setItem(row, clmIndexName, textItem(QString()));
        grid->setItem(row, clmColumns, textItem(QString()));
        grid->setItem(row, clmIndexType, textItem(kIndexKinds.first()));
    }
    // The cursor moves to the first column of the new row, ready for typing.
    grid->setCurrentCell(row, 0);
}

void TCreateTableDlg::DeleteRow(QTableWidget *grid, const QString &message)
{
    if (grid->rowCount() == 0)
        return;
    int current = grid->currentRow();
    if (current >= grid->rowCount())
        current = grid->rowCount() - 1;
    // Rows exist but none is current, so the user is asked to pick one.
    if (current < 0) {
        Prompt()->Message(this, TPromptKind::Information, QStringLiteral("Quorvane"), message);
        return;
    }
    grid->removeRow(current);
}

bool TCreateTableDlg::Refuse(const QString &message, QTableWidget *grid, int row, int column)
{
    // With a grid, its tab is brought forward and the bad cell selected when a row is given. With
    // no grid, focus goes to the table name. It returns false every time, so callers can return
    // its result.
    if (grid) {
        pcTable->setCurrentWidget(grid == grdColumns ? tsColumns : tsIndexes);
        if (row >= 0)
            grid->setCurrentCell(row, column);
        grid->setFocus();
    } else {
        edtTableName->setFocus();
    }
    Prompt()->Message(this, TPromptKind::Information, QStringLiteral("Quorvane"), message);
    return false;
}

bool TCreateTableDlg::ValidateInput()
{
    // Names are trimmed before every check, and ReadTableInfo trims them the same way.
    const QString tableName = edtTableName->text().trimmed();
    if (tableName.isEmpty())
        return Refuse(QStringLiteral("Please input Table Name"));
    if (const QString problem = m_creator->CheckTableName(tableName); !problem.isEmpty())
        return Refuse(problem);
    if (grdColumns->rowCount() == 0)
        return Refuse(QStringLiteral("No Field, Please add"), grdColumns);
    // LOB types cannot be part of a primary key; they are matched ignoring case below.
    const QStringList &lobTypes = m_creator->LobTypes();
    for (int r = 0; r < grdColumns->rowCount(); ++r) {
        // Row numbers in messages start at 1.
        const QString n = QString::number(r + 1);
        const QString name = cellText(grdColumns, r, clmFieldName).trimmed();
        if (name.isEmpty())
            return Refuse(QStringLiteral("Please input Field Name, Row: ") + n, grdColumns, r, clmFieldName);
        if (const QString problem = m_creator->CheckFieldName(name); !problem.isEmpty())
            return Refuse(problem + QStringLiteral(" Row: ") + n, grdColumns, r, clmFieldName);
        const QString type = cellText(grdColumns, r, clmDataType).trimmed();
        if (type.isEmpty())
            return Refuse(QStringLiteral("Please select Data Type, Row: ") + n, grdColumns, r, clmDataType);
        if (lobTypes.contains(type, Qt::CaseInsensitive) && cellChecked(grdColumns, r, clmPK))
            return Refuse(QStringLiteral("can not set primary key to data type ") + type, grdColumns, r, clmPK);
        // The description keeps its columns in name lists that ignore case: "Id" and "id" would share one entry.
        for (int m = 0; m < r; ++m)
            if (cellText(grdColumns, m, clmFieldName).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                return Refuse(
                    QStringLiteral("Duplicate column name \"%1\" at row %2 and row %3").arg(name).arg(m + 1).arg(r + 1),
                    grdColumns, r, clmFieldName);
    }
    // Index rows follow the same pattern. The column list only has to be non-empty; it is not
    // checked against the column names.
    for (int r = 0; r < grdIndexes->rowCount(); ++r) {
        const QString n = QString::number(r + 1);
        const QString name = cellText(grdIndexes, r, clmIndexName).trimmed();
        if (name.isEmpty())
            return Refuse(QStringLiteral("Please input Index Name, Row: ") + n, grdIndexes, r, clmIndexName);
        if (const QString problem = m_creator->CheckIndexName(name); !problem.isEmpty())
            return Refuse(problem + QStringLiteral(" Row: ") + n, grdIndexes, r, clmIndexName);
        if (cellText(grdIndexes, r, clmColumns).trimmed().isEmpty())
            return Refuse(QStringLiteral("Please input Columns, Row: ") + n, grdIndexes, r, clmColumns);
        for (int m = 0; m < r; ++m)
            if (cellText(grdIndexes, m, clmIndexName).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                return Refuse(
                    QStringLiteral("Duplicate index name \"%1\" at row %2 and row %3").arg(name).arg(m + 1).arg(r + 1),
                    grdIndexes, r, clmIndexName);
    }
    return true;
}

void TCreateTableDlg::ReadTableInfo(TTableInfo &info) const
{
    // With the schema list hidden this is an empty string.
    info.Schema = cbbSchema->currentText();
    info.TableName = edtTableName->text().trimmed();
    for (int r = 0; r < grdColumns->rowCount(); ++r) {
        const QString name = cellText(grdColumns, r, clmFieldName).trimmed();
        // Per-field values are keyed by name, which validation has made unique ignoring case.
        info.FieldNames << name;
        SetStringsValue(info.FieldTypes, name, cellText(grdColumns, r, clmDataType).trimmed());
        SetStringsValue(info.NotNulls, name, flagText(cellChecked(grdColumns, r, clmNotNull)));
        SetStringsValue(info.PrimaryKeys, name, flagText(cellChecked(grdColumns, r, clmPK)));
        SetStringsValue(info.AutoIncrements, name, flagText(cellChecked(grdColumns, r, clmAutoInc)));
        SetStringsValue(info.DefaultValues, name, cellText(grdColumns, r, clmDefaultValue).trimmed());
    }
    for (int r = 0; r < grdIndexes->rowCount(); ++r) {
        const QString name = cellText(grdIndexes, r, clmIndexName).trimmed();
        SetStringsValue(info.IndexColumns, name, cellText(grdIndexes, r, clmColumns).trimmed());
        // Only a trimmed type exactly equal to "UNIQUE" counts as unique; any other text is stored
        // as NON_UNIQUE.
        const bool unique = cellText(grdIndexes, r, clmIndexType).trimmed() == QLatin1String("UNIQUE");
        SetStringsValue(info.IndexKinds, name, unique ? QStringLiteral("UNIQUE") : QStringLiteral("NON_UNIQUE"));
    }
}

// Builds and shows the SQL from the grids without running it.
void TCreateTableDlg::ShowSql()
{
    TTableInfo info;
    ReadTableInfo(info);
    const TLentTableInfo lent(m_creator, &info);
    m_creator->BuildSQL();
    synSql->setPlainText(m_creator->GetSQLText());
}

bool TCreateTableDlg::CreateTable()
{
    TTableInfo info;
    ReadTableInfo(info);
    const TLentTableInfo lent(m_creator, &info);
    bool created = false;
    QString failure;
    try {
        // The busy cursor lasts only while the creator runs its statements.
        TBusyCursor busy;
        created = m_creator->CreateTable();
    } catch (const Exception &e) {
        // The database's own words go with the failure, and to the log.
        failure = e.message();
        TLog::GlobalLogger()->LogAt(2, QStringLiteral("Table create failed: ") + failure);
    }
    // When something stayed, the statement that failed is all[stayed.size() - 1]. For example, 2
    // statements stayed and 3 extras exist: failedAt is 1, all[1] is reported as failed, and
    // all[2] as not run.
    const QStringList &stayed = m_creator->ExecutedStatements();
    if (!created && !stayed.isEmpty()) {
        // The table exists though a later statement failed (a database that cannot take
        // DDL back): the run counts as made, and the message says what stayed and what failed.
        const QStringList &all = m_creator->ExtraStatements();
        const qsizetype failedAt = stayed.size() - 1;
        QString text = QStringLiteral("Table created, but not all of its indexes.\nCreated:\n")
            + stayed.join(QLatin1Char('\n')) + QStringLiteral("\nFailed:\n") + all.value(failedAt)
            + QStringLiteral("\n") + failure;
        if (failedAt + 1 < all.size())
            text += QStringLiteral("\nNot run:\n") + all.mid(failedAt + 1).join(QLatin1Char('\n'));
        MessageForm->SetMessage(text, true);
        // The table exists, so the run counts as created and the dialog closes after the report.
        created = true;
    } else if (created)
        MessageForm->SetMessage(QStringLiteral("Table created."), false);
    else
        MessageForm->SetMessage(QStringLiteral("Table create failed.")
                                    + (failure.isEmpty() ? QString() : QStringLiteral("\n") + failure),
                                true);
    // The SQL goes with the message whether the run succeeded, partly failed or failed.
    MessageForm->SetSql(m_creator->GetSQLText());
    MessageForm->exec();
    return created;
}

void RegisterCreateTableDlg()
{
    // Registers the dialog class under this qualified name, so it can be created by name.
    TRttiUtil::RegisterClassType<TCreateTableDlg>(QStringLiteral("UCreateTableDlg.TCreateTableDlg"));
}

void ShowTableStruct(TCreateTableDlg &dialog, const QString &dbType, TDBDictionary *dictionary, const QString &schema,
                     const QString &table)
{
    std::unique_ptr<TTableCreator> creator(TDBObjectFactory::CreateTableCreator(dbType));
    // release is declared after creator, so its destructor runs first. The dialog drops the
    // creator pointer before the creator is deleted, also when an exception leaves early.
    struct Release {
        TCreateTableDlg &dialog;
        ~Release() { dialog.SetTableCreator(nullptr); }
    } release{dialog};
    // View-only is set before loading, so OK only closes and no row buttons show.
    dialog.SetViewOnly();
    dialog.SetTableCreator(creator.get());
    dialog.SetDBDictionary(dictionary);
    // The dictionary must not be null here; its table description is read directly.
    const std::unique_ptr<TTableInfo> info = dictionary->GetTableInfo(schema, table);
    dialog.LoadTableInfo(*info);
    dialog.exec();
}
