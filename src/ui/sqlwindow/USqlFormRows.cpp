// The SQL window's result grid: its rows edited in place or in a field
// editor, the navigator, and the rule that a row is posted, dropped or kept
// before the grid leaves it or the window closes.
#include "ui/sqlwindow/USqlForm.h"

#include "data/UDataGridModel.h"
#include "data/UDataSet.h"
#include "data/UDataSource.h"
#include "gui/UCommandGuard.h"
#include "gui/UPromptService.h"
#include "lob/ULobObjectFactory.h"
#include "lob/UVarnell.h"
#include "platform/Exceptions.h"
#include "ui/fieldeditor/UBinaryEditor.h"
#include "ui/fieldeditor/UStringEditor.h"
#include "ui/fieldeditor/UTessaly.h"
#include "ui/sqlwindow/USqlGridDelegate.h"
#include "ui/sqlwindow/USqlGridView.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The grid's model with the words a screen reader reads on a large-object
// cell: the word its picture shows.
class TSqlGridModel : public TDataGridModel {
public:
    TSqlGridModel(TSqlForm *form) : TDataGridModel(form), m_form(form) {}
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::AccessibleTextRole) {
            const int picture = m_form->LobPictureIndex(index);
            if (picture >= 0)
                return TSqlGridDelegate::PictureWord(picture);
        }
        return TDataGridModel::data(index, role);
    }
    // Escape in a cell editor drops the editor's text only; the row keeps
    // its other changes until Escape with no editor open cancels them.
    void revert() override { forgetRefusal(); }

private:
    TSqlForm *m_form;
};

} // namespace

void TSqlForm::buildGrid()
{
    pnlGrid = new QWidget(this);
    pnlGrid->setObjectName(QStringLiteral("pnlGrid"));
    dbnvgr1 = new QToolBar(pnlGrid);
    dbnvgr1->setObjectName(QStringLiteral("dbnvgr1"));
    dbnvgr1->setIconSize(QSize(16, 16));
    QAccessible::installFactory(SqlGridAccessibleFactory);
    auto *gridView = new TSqlGridView(pnlGrid);
    gridView->OpenCellEditor = [this](const QModelIndex &index) {
        TFieldEditor *editor = CellEditorForKey(index, Qt::Key_Return, Qt::ControlModifier);
        if (editor)
            Guard([&] { runFieldEditor(editor, index); });
        return editor != nullptr;
    };
    grdData = gridView;
    grdData->setObjectName(QStringLiteral("grdData"));
    grdData->setAccessibleName(QStringLiteral("Result"));
    grdData->horizontalHeader()->setSortIndicatorShown(false);
    grdData->setSortingEnabled(false);
    grdData->verticalHeader()->setDefaultSectionSize(22);
    grdData->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                             | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    auto *gridLayout = new QVBoxLayout(pnlGrid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(0);
    gridLayout->addWidget(dbnvgr1);
    gridLayout->addWidget(grdData, 1);
}

void TSqlForm::bindGrid()
{
    DataSetSql = new TDataSet(this);
    DataSetSql->SetConnection(m_connection);
    DataSetSql->SetPageSize(100);
    dsQuery = new TDataSource(this);
    dsQuery->SetDataSet(DataSetSql);
    GridModel = new TSqlGridModel(this);
    GridModel->SetDataSet(DataSetSql);
    grdData->setModel(GridModel);
    auto *selection = new TSqlGridSelection(GridModel, grdData);
    selection->MayMoveTo = [this](const QModelIndex &index) { return mayMoveGridTo(index); };
    static_cast<TSqlGridView *>(grdData)->MayMoveTo = selection->MayMoveTo;
    QItemSelectionModel *plain = grdData->selectionModel();
    grdData->setSelectionModel(selection);
    delete plain;
    GridDelegate = new TSqlGridDelegate(grdData);
    GridDelegate->PictureIndex = [this](const QModelIndex &index) { return LobPictureIndex(index); };
    GridDelegate->HasButton = [this](const QModelIndex &index) { return HasCellButton(index); };
    grdData->setItemDelegate(GridDelegate);
    grdData->installEventFilter(this);
    connect(GridModel, &TDataGridModel::errorOccurred, this, &TSqlForm::reportPostFailure);
    connect(DataSetSql, &TDataSet::currentChanged, this, &TSqlForm::dataSetRowChanged);
    connect(grdData, &QTableView::clicked, this,
            [this](const QModelIndex &index) { Guard([&] { grdDataCellClick(index); }); });
    connect(GridDelegate, &TSqlGridDelegate::buttonClicked, this, [this](const QModelIndex &index) {
        Guard([&] {
            if (columnKind(index.column()) == TColumnKind::Bytes)
                OnBinaryClick(index);
            else
                OnTextClick(index);
        });
    });
    buildNavigator();
}

bool TSqlForm::gridKeyPress(QKeyEvent *key)
{
    if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier)
        return cancelRowByKey();
    // Ctrl+End goes to the result's last row, fetching what is left at once
    // (the view alone would stop at the last row fetched so far).
    if (key->key() == Qt::Key_End && (key->modifiers() & Qt::ControlModifier)) {
        const int column = qMax(0, grdData->currentIndex().column());
        navigate([this] { DataSetSql->Last(); });
        if (DataSetSql->CurrentRow() >= 0)
            putGridOn(GridModel->index(DataSetSql->CurrentRow(), column));
        return true;
    }
    const QModelIndex index = grdData->currentIndex();
    if (TFieldEditor *editor = CellEditorForKey(index, key->key(), key->modifiers())) {
        Guard([&] { runFieldEditor(editor, index); });
        return true;
    }
    return false;
}

void TSqlForm::buildNavigator()
{
    QStyle *style = QApplication::style();
    struct Button {
        const char *name;
        const char *hint;
        QIcon icon;
        std::function<void()> step;
    };
    TDataSet *ds = DataSetSql;
    const Button buttons[] = {
        {"nbFirst", "First record", style->standardIcon(QStyle::SP_MediaSkipBackward), [ds] { ds->First(); }},
        {"nbPrior", "Prior record", style->standardIcon(QStyle::SP_MediaSeekBackward), [ds] { ds->Prior(); }},
        {"nbNext", "Next record", style->standardIcon(QStyle::SP_MediaSeekForward), [ds] { ds->Next(); }},
        {"nbLast", "Last record", style->standardIcon(QStyle::SP_MediaSkipForward), [ds] { ds->Last(); }},
        {"nbInsert", "Insert record", textIcon(QStringLiteral("+")), [ds] { ds->Insert(); }},
        {"nbDelete", "Delete record", textIcon(QStringLiteral("\u2212")), [this] { navDelete(); }},
        {"nbEdit", "Edit record", textIcon(QStringLiteral("\u25B2")), [ds] { ds->Edit(); }},
        {"nbPost", "Post edit", textIcon(QStringLiteral("\u2714")), [ds] { ds->Post(); }},
        {"nbCancel", "Cancel edit", textIcon(QStringLiteral("\u2716")), [ds] { ds->Cancel(); }},
        {"nbRefresh", "Refresh data", style->standardIcon(QStyle::SP_BrowserReload), [ds] { ds->Refresh(); }},
    };
    for (const Button &b : buttons) {
        QAction *action = dbnvgr1->addAction(b.icon, QString::fromLatin1(b.hint));
        action->setObjectName(QString::fromLatin1(b.name));
        // Cancel drops what a cell editor holds; the others hand it to the row.
        const bool keep = qstrcmp(b.name, "nbCancel") != 0;
        connect(action, &QAction::triggered, this, [this, step = b.step, keep] { navigate(step, keep); });
    }
    // Inside an MDI window a click on a part that takes no focus gives it to
    // the MDI window, which would close a cell editor by focus loss and keep
    // Escape from the grid. The navigator takes the click's focus instead and
    // hands it to the form's widget that had it last, so the focus stays put.
    dbnvgr1->setFocusPolicy(Qt::ClickFocus);
    dbnvgr1->setFocusProxy(grdData);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && now != dbnvgr1 && isAncestorOf(now))
            dbnvgr1->setFocusProxy(now);
    });
}

void TSqlForm::navigate(const std::function<void()> &step, bool keepCellText)
{
    Guard([&] {
        if (!DataSetSql->Active())
            return;
        if (!keepCellText)
            closeCellEditor();
        else if (!commitCellEditor())
            return; // the text did not fit its field, and the box said so
        try {
            step();
        } catch (const EDatabaseError &e) {
            reportPostFailure(e.message());
        }
    });
}

bool TSqlForm::cancelRowByKey()
{
    // With no cell editor open (an open one takes Escape itself and drops
    // only its own text), Escape cancels the row's changes.
    const TDataSetState state = DataSetSql->State();
    if (state != TDataSetState::dsEdit && state != TDataSetState::dsInsert)
        return false;
    navigate([this] { DataSetSql->Cancel(); }, false);
    return true;
}

QWidget *TSqlForm::openCellEditor() const
{
    return GridDelegate->OpenEditor();
}

bool TSqlForm::commitCellEditor()
{
    // An open in-place editor hands its text to the row.
    QWidget *editor = openCellEditor();
    if (!editor)
        return true;
    const int shown = m_failuresShown;
    QMetaObject::invokeMethod(grdData, "commitData", Q_ARG(QWidget *, editor));
    if (m_failuresShown != shown) {
        // Text that does not fit stays in its editor to be mended or dropped
        // with Escape; whatever was to follow does not happen.
        if (openCellEditor() == editor)
            editor->setFocus();
        return false;
    }
    closeCellEditor();
    return true;
}

void TSqlForm::closeCellEditor()
{
    // Its text dropped, as Escape drops it (a refused text too).
    if (QWidget *editor = openCellEditor())
        QMetaObject::invokeMethod(grdData, "closeEditor", Q_ARG(QWidget *, editor),
                                  Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::RevertModelCache));
}

void TSqlForm::navDelete()
{
    if (DataSetSql->IsEmpty())
        return;
    if (Prompt()->Question(this, QStringLiteral("Confirm"), QStringLiteral("Delete record?"),
                           QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel)
        != QMessageBox::Ok)
        return;
    DataSetSql->Delete();
}

TFieldEditor *TSqlForm::CellEditorForKey(const QModelIndex &index, int key, Qt::KeyboardModifiers modifiers) const
{
    if (!index.isValid() || !DataSetSql->Active())
        return nullptr;
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    const bool plain = (modifiers & ~Qt::KeypadModifier) == Qt::NoModifier;
    const bool button = enter && (modifiers & ~Qt::KeypadModifier) == Qt::ControlModifier;
    switch (columnKind(index.column())) {
    case TColumnKind::Lob: return (plain && (enter || key == Qt::Key_F2)) || button ? LobCellEditor : nullptr;
    case TColumnKind::Bytes:
        // Not typed into in place: Enter and F2 have nothing else to do.
        return (plain && (enter || key == Qt::Key_F2)) || button ? BytesCellEditor : nullptr;
    case TColumnKind::String:
        // Enter and F2 edit in place; Ctrl+Enter presses the "..." button.
        return button ? StringCellEditor : nullptr;
    case TColumnKind::Other: break;
    }
    return nullptr;
}

bool TSqlForm::eventFilter(QObject *watched, QEvent *event)
{
    // While a cell is edited in place the keys go to its editor first.
    if (watched == grdData && event->type() == QEvent::KeyPress && gridKeyPress(static_cast<QKeyEvent *>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

bool TSqlForm::CloseQuery()
{
    bool settled = false;
    Guard([&] { settled = settleRowBeforeClose(); });
    return settled;
}

TSqlForm::TCloseAnswer TSqlForm::AskToClose()
{
    TCloseAnswer answer = TCloseAnswer::Stay;
    Guard([&] { answer = askBeforeClose(); });
    return answer;
}

void TSqlForm::DropChanges()
{
    Guard([&] {
        closeCellEditor();
        DataSetSql->Cancel();
    });
}

bool TSqlForm::settleRowBeforeClose()
{
    const TCloseAnswer answer = askBeforeClose();
    if (answer == TCloseAnswer::Drop)
        DataSetSql->Cancel();
    return answer != TCloseAnswer::Stay;
}

TSqlForm::TCloseAnswer TSqlForm::askBeforeClose()
{
    if (!DataSetSql->Active())
        return TCloseAnswer::Close;
    if (!commitCellEditor())
        return TCloseAnswer::Stay; // the text did not fit its field, and the box said so
    const TDataSetState state = DataSetSql->State();
    if (state != TDataSetState::dsEdit && state != TDataSetState::dsInsert)
        return TCloseAnswer::Close;
    // A row put in edit but left as it was needs no answer.
    if (!DataSetSql->Modified()) {
        DataSetSql->Cancel();
        return TCloseAnswer::Close;
    }
    // The question names no window: the one it is about comes forward.
    if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget()); frame && frame->mdiArea())
        frame->mdiArea()->setActiveSubWindow(frame);
    switch (Prompt()->Question(this, QStringLiteral("Save"), QStringLiteral("Save Changes?"),
                               QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes,
                               QMessageBox::NoIcon)) {
    case QMessageBox::Yes: return postPending() ? TCloseAnswer::Close : TCloseAnswer::Stay;
    case QMessageBox::No: return TCloseAnswer::Drop;
    default: return TCloseAnswer::Stay;
    }
}

TSqlForm::TColumnKind TSqlForm::columnKind(int column) const
{
    return column >= 0 && column < m_columnKinds.size() ? m_columnKinds.at(column) : TColumnKind::Other;
}

void TSqlForm::SetupResultColumns()
{
    m_columnKinds.clear();
    for (int i = 0; i < DataSetSql->FieldCount(); ++i) {
        const TFieldType type = DataSetSql->Field(i).type;
        if (IsBlobFieldType(type))
            m_columnKinds << TColumnKind::Lob;
        else if (IsBytesFieldType(type))
            m_columnKinds << TColumnKind::Bytes;
        else if (IsStringFieldType(type))
            m_columnKinds << TColumnKind::String;
        else
            m_columnKinds << TColumnKind::Other;
    }
    QHeaderView *header = grdData->horizontalHeader();
    const int maxWidth = 300;
    for (int i = 0; i < m_columnKinds.size(); ++i) {
        if (m_columnKinds.at(i) == TColumnKind::Lob) {
            grdData->setColumnWidth(i, TSqlGridDelegate::PictureSize().width() + 8);
            continue;
        }
        grdData->resizeColumnToContents(i);
        // A button column's limit leaves the text its room beside the button.
        const int limit = maxWidth + (m_columnKinds.at(i) == TColumnKind::Other ? 0 : 24);
        grdData->setColumnWidth(i, qBound(48, header->sectionSize(i), limit));
    }
}

int TSqlForm::LobPictureIndex(const QModelIndex &index) const
{
    if (!index.isValid() || !index.data(TDataGridModel::IsLobRole).toBool())
        return -1;
    if (index.data(TDataGridModel::DataSizeRole).toLongLong() == 0)
        return 0;
    const auto type = TFieldType(index.data(TDataGridModel::FieldTypeRole).toInt());
    return lobFactory()->GetLobImageIndex(type).toInt();
}

bool TSqlForm::HasCellButton(const QModelIndex &index) const
{
    const TColumnKind kind = columnKind(index.column());
    return kind == TColumnKind::String || kind == TColumnKind::Bytes;
}

void TSqlForm::grdDataCellClick(const QModelIndex &index)
{
    if (columnKind(index.column()) == TColumnKind::Lob)
        runFieldEditor(LobCellEditor, index);
}

void TSqlForm::OnTextClick(const QModelIndex &index)
{
    runFieldEditor(StringCellEditor, index);
}

void TSqlForm::OnBinaryClick(const QModelIndex &index)
{
    runFieldEditor(BytesCellEditor, index);
}

void TSqlForm::reportPostFailure(const QString &message)
{
    ++m_failuresShown;
    scriptError(message);
    Prompt()->Message(this, TPromptKind::Error, QStringLiteral("Quorvane"), message);
}

bool TSqlForm::postPending(bool keepNewRow)
{
    if (DataSetSql->State() == TDataSetState::dsBrowse || DataSetSql->State() == TDataSetState::dsInactive)
        return true;
    try {
        if (keepNewRow)
            DataSetSql->Post();
        else
            DataSetSql->CheckBrowseMode();
        return true;
    } catch (const EDatabaseError &e) {
        reportPostFailure(e.message());
        return false;
    }
}

void TSqlForm::dataSetRowChanged(int row)
{
    if (m_following || row < 0)
        return;
    m_following = true;
    const int column = qMax(0, grdData->currentIndex().column());
    putGridOn(GridModel->index(row, column));
    m_following = false;
}

void TSqlForm::putGridOn(const QModelIndex &cell)
{
    // Only this cell chosen, whatever modifier keys are down (Ctrl+End
    // would otherwise toggle it).
    grdData->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect);
}

bool TSqlForm::mayMoveGridTo(const QModelIndex &cell)
{
    // Kept on its row when a new row left behind goes and the rows after it move up.
    const QPersistentModelIndex target(cell);
    // The grid following the record always may; on its row, so may the grid
    // without a cell editor open elsewhere.
    if (m_following || !target.isValid() || !DataSetSql->Active())
        return true;
    const bool sameRow = target.row() == DataSetSql->CurrentRow();
    if (sameRow && (!openCellEditor() || grdData->indexWidget(target) == openCellEditor()))
        return true;
    // One try per user action: a move asked for while its box is up waits.
    if (m_leavingRow)
        return false;
    m_leavingRow = true;
    const auto done = qScopeGuard([this] { m_leavingRow = false; });
    bool committed = false;
    Guard([&] {
        if (!commitCellEditor())
            return; // the text stays in its editor, and the current cell with it
        committed = true;
        if (sameRow || !postPending())
            return;
        m_following = true;
        const auto followed = qScopeGuard([this] { m_following = false; });
        DataSetSql->SetRecNo(target.row() + 1);
    });
    if (sameRow)
        return committed;
    if (DataSetSql->CurrentRow() == target.row())
        return true;
    // Refused (and said why): the grid stays on the record's row.
    if (DataSetSql->CurrentRow() != grdData->currentIndex().row())
        dataSetRowChanged(DataSetSql->CurrentRow());
    return false;
}

void TSqlForm::runFieldEditor(TFieldEditor *editor, const QModelIndex &index)
{
    if (!index.isValid() || !DataSetSql->Active())
        return;
    // The grid takes the record to the cell's row (posting the row left
    // behind), or says why it stays.
    const QPersistentModelIndex cell(index);
    if (cell.row() != DataSetSql->CurrentRow()) {
        grdData->setCurrentIndex(cell);
        if (!cell.isValid() || cell.row() != DataSetSql->CurrentRow())
            return;
    }
    // A pending edit of the row is posted before the editor shows the field,
    // a new row too: the editor works on it stored.
    if (!commitCellEditor() || !postPending(true))
        return;
    const int field = cell.column();
    editor->SetDataField(DataSetSql->Field(field).name);
    editor->SetDataSource(dsQuery);
    editor->SetReadOnly(DataSetSql->FieldReadOnly(field));
    grdData->setEnabled(false);
    const auto unbind = qScopeGuard([this, editor, cell] {
        grdData->setEnabled(true);
        DataSetSql->ReleaseReader(); // kept while the editor stepped through the rows
        editor->SetDataSource(nullptr);
        editor->SetDataField(QString());
        grdData->update(cell);
    });
    editor->Execute();
    GridModel->submit();
}
