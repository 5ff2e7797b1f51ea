#include "ui/sqlwindow/USqlForm.h"

#include "data/UDataGridModel.h"
#include "data/UDataSet.h"
#include "data/UDataSource.h"
#include "db/UDBObjectFactory.h"
#include "gui/UBusyCursor.h"
#include "gui/UCommandGuard.h"
#include "gui/ULineNumberEditor.h"
#include "gui/UPromptService.h"
#include "gui/USqlHighlighter.h"
#include "lob/ULobExportSession.h"
#include "lob/ULobObjectFactory.h"
#include "lob/UVarnell.h"
#include "platform/Exceptions.h"
#include "platform/dac/UniConnection.h"
#include "platform/dac/UniQuery.h"
#include "platform/dac/UniSqlText.h"
#include "shell/UFileUtil.h"
#include "ui/fieldeditor/UBinaryEditor.h"
#include "ui/fieldeditor/UStringEditor.h"
#include "ui/fieldeditor/UTessaly.h"
#include "ui/sqlwindow/USqlGridDelegate.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPersistentModelIndex>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QTextBlock>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString kSqlFilter = QStringLiteral("Sql file (*.sql)|*.sql");

TUniConnection *CurrentConnection()
{
    TVarnell *app = TVarnell::VarnellInstance();
    if (!app->DBObjectFactory)
        throw Exception(QStringLiteral("No database connection"));
    return app->DBObjectFactory->GetConnection();
}

QIcon TextIcon(const QString &text)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QFont font = painter.font();
    font.setPixelSize(14);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, text);
    return QIcon(pixmap);
}

// Hands a widget's key presses to a function first; true from it takes the key.
class TKeyFilter : public QObject {
public:
    TKeyFilter(QObject *parent, std::function<bool(QKeyEvent *)> handle) : QObject(parent), m_handle(std::move(handle))
    {
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && m_handle(static_cast<QKeyEvent *>(event)))
            return true;
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool(QKeyEvent *)> m_handle;
};

QAction *MakeAction(QWidget *owner, const QString &name, const QString &text, const QIcon &icon)
{
    auto *action = new QAction(icon, text, owner);
    action->setObjectName(name);
    return action;
}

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
    void revert() override {}

private:
    TSqlForm *m_form;
};

// The grid's current cell goes to another row only when the form lets it:
// once the row left behind is posted and the record is on the new row. A
// refused move leaves the current cell where it was.
class TSqlGridSelection : public QItemSelectionModel {
public:
    using QItemSelectionModel::QItemSelectionModel;
    std::function<bool(const QModelIndex &)> MayMoveTo;
    void setCurrentIndex(const QModelIndex &index, QItemSelectionModel::SelectionFlags command) override
    {
        if (!MayMoveTo || MayMoveTo(index)) {
            QItemSelectionModel::setCurrentIndex(index, command);
            return;
        }
        // The view selects what it meant to move to right after asking:
        // the current cell is what stays chosen.
        QMetaObject::invokeMethod(
            this, [this] { select(currentIndex(), QItemSelectionModel::ClearAndSelect); }, Qt::QueuedConnection);
    }
};

// The result grid; its default accessibility action on a cell does what
// Ctrl+Enter does there. A press on a row the grid may not move to does
// nothing more (no selection, no editor), and a cell is edited only on the
// current row.
class TSqlGridView : public QTableView {
    Q_OBJECT
public:
    using QTableView::QTableView;
    // Opens the cell's field editor; false when the cell has none.
    std::function<bool(const QModelIndex &)> OpenCellEditor;
    std::function<bool(const QModelIndex &)> MayMoveTo;

protected:
    bool refused(const QModelIndex &index)
    {
        if (!m_refused && index.isValid() && index.row() != currentIndex().row() && MayMoveTo)
            m_refused = !MayMoveTo(index);
        return m_refused;
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        m_refused = false;
        if (!refused(indexAt(event->position().toPoint())))
            QTableView::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!(event->buttons() & Qt::LeftButton) || !refused(indexAt(event->position().toPoint())))
            QTableView::mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (!m_refused)
            QTableView::mouseReleaseEvent(event);
        m_refused = false;
    }
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        // The press before it moved the row, or was refused and said why.
        m_refused = indexAt(event->position().toPoint()).row() != currentIndex().row();
        if (!m_refused)
            QTableView::mouseDoubleClickEvent(event);
    }
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override
    {
        if (index.isValid() && index.row() != currentIndex().row())
            return false;
        return QTableView::edit(index, trigger, event);
    }

private:
    bool m_refused = false;
};

// A cell or header of the grid as a screen reader sees it. It keeps only
// its place, so a model reset leaves nothing stale behind.
class TSqlGridCellAccessible : public QAccessibleInterface,
                               public QAccessibleTableCellInterface,
                               public QAccessibleActionInterface {
public:
    // row -1: the column headers; column -1: the row headers.
    TSqlGridCellAccessible(TSqlGridView *view, int row, int column) : m_view(view), m_row(row), m_column(column) {}

    bool isValid() const override
    {
        if (!m_view || !m_view->model())
            return false;
        const QAbstractItemModel *model = m_view->model();
        return m_row < model->rowCount() && m_column < model->columnCount();
    }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_view ? table()->window() : nullptr; }
    QAccessibleInterface *parent() const override { return table(); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !isValid())
            return QString();
        const QAbstractItemModel *model = m_view->model();
        if (m_row < 0 && m_column < 0)
            return QString();
        if (m_row < 0)
            return model->headerData(m_column, Qt::Horizontal).toString();
        if (m_column < 0)
            return model->headerData(m_row, Qt::Vertical).toString();
        // A large-object cell says its picture's word (nothing when empty).
        const QVariant spoken = index().data(Qt::AccessibleTextRole);
        return spoken.isValid() ? spoken.toString() : index().data(Qt::DisplayRole).toString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!isValid())
            return QRect();
        if (m_row < 0 || m_column < 0) {
            QHeaderView *header = m_row < 0 ? m_view->horizontalHeader() : m_view->verticalHeader();
            const int section = m_row < 0 ? m_column : m_row;
            if (section < 0 || header->isHidden())
                return QRect();
            const QRect r = header->orientation() == Qt::Horizontal
                ? QRect(header->sectionViewportPosition(section), 0, header->sectionSize(section), header->height())
                : QRect(0, header->sectionViewportPosition(section), header->width(), header->sectionSize(section));
            return QRect(header->viewport()->mapToGlobal(r.topLeft()), r.size());
        }
        const QRect r = m_view->visualRect(index());
        return QRect(m_view->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override
    {
        if (m_row < 0)
            return QAccessible::ColumnHeader;
        return m_column < 0 ? QAccessible::RowHeader : QAccessible::Cell;
    }
    QAccessible::State state() const override
    {
        QAccessible::State st;
        if (!isValid()) {
            st.invalid = true;
            return st;
        }
        st.disabled = !m_view->isEnabled();
        if (!isCell())
            return st;
        st.selectable = true;
        st.focusable = true;
        st.selected = isSelected();
        st.focused = m_view->hasFocus() && m_view->currentIndex() == index();
        st.invisible = !m_view->viewport()->rect().intersects(m_view->visualRect(index()));
        return st;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableCellInterface && isCell())
            return static_cast<QAccessibleTableCellInterface *>(this);
        if (type == QAccessible::ActionInterface && isCell())
            return static_cast<QAccessibleActionInterface *>(this);
        return nullptr;
    }

    bool isSelected() const override { return isValid() && isCell() && m_view->selectionModel()->isSelected(index()); }
    QList<QAccessibleInterface *> columnHeaderCells() const override { return header(0, m_column + 1); }
    QList<QAccessibleInterface *> rowHeaderCells() const override { return header(m_row + 1, 0); }
    int columnIndex() const override { return m_column; }
    int rowIndex() const override { return m_row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override
    {
        return m_view ? QAccessible::queryAccessibleInterface(m_view.data()) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction(), toggleAction()}; }
    void doAction(const QString &name) override
    {
        if (!isValid() || !isCell() || !m_view->isEnabled())
            return;
        if (name == pressAction()) {
            // The editor's window is modal: it opens once the caller has its answer.
            // Moving to the cell may have to say why the row stays: later too.
            QPointer<TSqlGridView> view = m_view;
            const QPersistentModelIndex cell = index();
            QMetaObject::invokeMethod(
                view.data(),
                [view, cell] {
                    if (!view || !cell.isValid() || !view->isEnabled())
                        return;
                    view->setCurrentIndex(cell);
                    if (view->currentIndex() == cell && view->OpenCellEditor)
                        view->OpenCellEditor(cell);
                },
                Qt::QueuedConnection);
        } else if (name == toggleAction()) {
            m_view->selectionModel()->select(index(), QItemSelectionModel::Toggle);
        }
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    bool isCell() const { return m_row >= 0 && m_column >= 0; }
    QList<QAccessibleInterface *> header(int row, int column) const
    {
        QAccessibleInterface *grid = table();
        if (!grid || !isValid())
            return {};
        QAccessibleInterface *cell = grid->child(row * (m_view->model()->columnCount() + 1) + column);
        return cell ? QList<QAccessibleInterface *>{cell} : QList<QAccessibleInterface *>{};
    }
    QModelIndex index() const { return m_view->model()->index(m_row, m_column); }

    QPointer<TSqlGridView> m_view;
    int m_row;
    int m_column;
};

// The grid as a table of cells after a header row and a header column,
// numbered as the view numbers them in its focus events.
class TSqlGridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit TSqlGridAccessible(TSqlGridView *view) : QAccessibleWidget(view, QAccessible::Table) {}
    ~TSqlGridAccessible() override { forgetCells(); }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    int childCount() const override
    {
        const QAbstractItemModel *model = view()->model();
        return model ? (model->rowCount() + 1) * (model->columnCount() + 1) : 0;
    }
    QAccessibleInterface *child(int index) const override
    {
        const QAbstractItemModel *model = view()->model();
        if (!model || index < 0 || index >= childCount())
            return nullptr;
        const int width = model->columnCount() + 1;
        return place(index / width - 1, index % width - 1);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const auto *cell = dynamic_cast<const TSqlGridCellAccessible *>(child);
        const QAbstractItemModel *model = view()->model();
        if (!cell || !model || !cell->isValid())
            return -1;
        return (cell->rowIndex() + 1) * (model->columnCount() + 1) + cell->columnIndex() + 1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() ? place(index.row(), index.column()) : nullptr;
    }

    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override
    {
        const QAbstractItemModel *model = view()->model();
        if (!model || row < 0 || column < 0 || row >= model->rowCount() || column >= model->columnCount())
            return nullptr;
        return place(row, column);
    }
    int columnCount() const override { return view()->model() ? view()->model()->columnCount() : 0; }
    int rowCount() const override { return view()->model() ? view()->model()->rowCount() : 0; }
    QString columnDescription(int column) const override
    {
        return view()->model() ? view()->model()->headerData(column, Qt::Horizontal).toString() : QString();
    }
    QString rowDescription(int row) const override
    {
        return view()->model() ? view()->model()->headerData(row, Qt::Vertical).toString() : QString();
    }
    int selectedCellCount() const override { return int(selection().size()); }
    QList<QAccessibleInterface *> selectedCells() const override
    {
        QList<QAccessibleInterface *> cells;
        for (const QModelIndex &index : selection())
            cells << place(index.row(), index.column());
        return cells;
    }
    int selectedColumnCount() const override { return int(selectedColumns().size()); }
    int selectedRowCount() const override { return int(selectedRows().size()); }
    QList<int> selectedColumns() const override
    {
        QList<int> columns;
        if (QItemSelectionModel *model = view()->selectionModel())
            for (const QModelIndex &index : model->selectedColumns())
                columns << index.column();
        return columns;
    }
    QList<int> selectedRows() const override
    {
        QList<int> rows;
        if (QItemSelectionModel *model = view()->selectionModel())
            for (const QModelIndex &index : model->selectedRows())
                rows << index.row();
        return rows;
    }
    bool isColumnSelected(int column) const override
    {
        return view()->selectionModel() && view()->selectionModel()->isColumnSelected(column, QModelIndex());
    }
    bool isRowSelected(int row) const override
    {
        return view()->selectionModel() && view()->selectionModel()->isRowSelected(row, QModelIndex());
    }
    bool selectRow(int row) override
    {
        return selectLine(row, 0, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    bool selectColumn(int column) override
    {
        return selectLine(0, column, QItemSelectionModel::Select | QItemSelectionModel::Columns);
    }
    bool unselectRow(int row) override
    {
        return selectLine(row, 0, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    }
    bool unselectColumn(int column) override
    {
        return selectLine(0, column, QItemSelectionModel::Deselect | QItemSelectionModel::Columns);
    }
    void modelChange(QAccessibleTableModelChangeEvent *) override
    {
        // Rows and columns may have moved or gone: cells are made anew.
        forgetCells();
    }

private:
    TSqlGridView *view() const { return static_cast<TSqlGridView *>(widget()); }
    QModelIndexList selection() const
    {
        return view()->selectionModel() ? view()->selectionModel()->selectedIndexes() : QModelIndexList();
    }
    bool selectLine(int row, int column, QItemSelectionModel::SelectionFlags how)
    {
        const QAbstractItemModel *model = view()->model();
        if (!model || !view()->selectionModel() || row < 0 || column < 0 || row >= model->rowCount()
            || column >= model->columnCount())
            return false;
        view()->selectionModel()->select(model->index(row, column), how);
        return true;
    }
    QAccessibleInterface *place(int row, int column) const
    {
        const QPair<int, int> key(row, column);
        if (const auto found = m_cells.constFind(key); found != m_cells.cend())
            if (QAccessibleInterface *cell = QAccessible::accessibleInterface(*found))
                return cell;
        auto *cell = new TSqlGridCellAccessible(view(), row, column);
        m_cells.insert(key, QAccessible::registerAccessibleInterface(cell));
        return cell;
    }
    void forgetCells()
    {
        for (const QAccessible::Id id : std::as_const(m_cells))
            QAccessible::deleteAccessibleInterface(id);
        m_cells.clear();
    }

    mutable QHash<QPair<int, int>, QAccessible::Id> m_cells;
};

QAccessibleInterface *SqlGridAccessibleFactory(const QString &, QObject *object)
{
    if (auto *view = qobject_cast<TSqlGridView *>(object))
        return new TSqlGridAccessible(view);
    return nullptr;
}

} // namespace

TSqlForm::TSqlForm(TUniConnection *connection, QWidget *parent)
    : QWidget(parent), m_connection(connection ? connection : CurrentConnection())
{
    setObjectName(QStringLiteral("SqlForm"));
    setWindowTitle(QStringLiteral("Query"));
    QStyle *style = QApplication::style();

    actRunSql =
        MakeAction(this, QStringLiteral("actRunSql"), QStringLiteral("Run"), style->standardIcon(QStyle::SP_MediaPlay));
    actRunSql->setToolTip(QStringLiteral("Execute"));
    actRunSql->setShortcuts({QKeySequence(Qt::Key_F8), QKeySequence(Qt::Key_F5)});
    actRunSql->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(actRunSql);
    actClear = MakeAction(this, QStringLiteral("actClear"), QStringLiteral("Clear"),
                          style->standardIcon(QStyle::SP_DialogResetButton));
    actClear->setToolTip(QStringLiteral("Clear Text"));
    GuardedConnect(actRunSql, &QAction::triggered, this, [this] { actRunSqlExecute(); });
    GuardedConnect(actClear, &QAction::triggered, this, [this] { actClearExecute(); });

    ToolBar2 = new QToolBar(this);
    ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
    ToolBar2->setOrientation(Qt::Vertical);
    ToolBar2->setIconSize(QSize(16, 16));
    tbLoad = MakeAction(this, QStringLiteral("tbLoad"), QStringLiteral("Open Sql File"),
                        style->standardIcon(QStyle::SP_DialogOpenButton));
    tbSave = MakeAction(this, QStringLiteral("tbSave"), QStringLiteral("Save Sql"),
                        style->standardIcon(QStyle::SP_DialogSaveButton));
    tbClear = actClear;
    tbRun = actRunSql;
    btnWrap =
        MakeAction(this, QStringLiteral("btnWrap"), QStringLiteral("Word Wrap"), TextIcon(QStringLiteral("\u21B5")));
    btnWrap->setCheckable(true);
    GuardedConnect(tbLoad, &QAction::triggered, this, [this] { tbLoadClick(); });
    GuardedConnect(tbSave, &QAction::triggered, this, [this] { tbSaveClick(); });
    GuardedConnect(btnWrap, &QAction::triggered, this, [this] { btnWrapClick(); });
    for (QAction *a : {tbLoad, tbSave, tbClear, tbRun, btnWrap})
        ToolBar2->addAction(a);

    edtSql = new TLineNumberEditor(this);
    edtSql->setObjectName(QStringLiteral("edtSql"));
    edtSql->setAccessibleName(QStringLiteral("SQL"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSize(10);
    edtSql->setFont(mono);
    SynSQLSyn1 = new TSqlHighlighter(edtSql->document());
    // Highlighted and laid out, 2 M characters take about half a second to
    // paste; a larger paste is refused with a message (run such a script with sql=).
    edtSql->SetPasteLimits(2 * 1024 * 1024, 1024 * 1024);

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

    pnlInfo = new QWidget(this);
    pnlInfo->setObjectName(QStringLiteral("pnlInfo"));
    memInfo = new QPlainTextEdit(pnlInfo);
    memInfo->setObjectName(QStringLiteral("memInfo"));
    memInfo->setAccessibleName(QStringLiteral("Messages"));
    memInfo->setReadOnly(true);
    memInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *infoLayout = new QVBoxLayout(pnlInfo);
    infoLayout->setContentsMargins(0, 0, 0, 0);
    infoLayout->addWidget(memInfo);

    auto *results = new QWidget(this);
    auto *resultLayout = new QVBoxLayout(results);
    resultLayout->setContentsMargins(0, 0, 0, 0);
    resultLayout->addWidget(pnlGrid);
    resultLayout->addWidget(pnlInfo);

    Splitter2 = new QSplitter(Qt::Vertical, this);
    Splitter2->setObjectName(QStringLiteral("Splitter2"));
    Splitter2->addWidget(edtSql);
    Splitter2->addWidget(results);
    Splitter2->setStretchFactor(0, 0);
    Splitter2->setStretchFactor(1, 1);
    Splitter2->setSizes({150, 345});

    SqlStatusBar = new QStatusBar(this);
    SqlStatusBar->setObjectName(QStringLiteral("SqlStatusBar"));
    SqlStatusBar->setSizeGripEnabled(false);
    StatusPanel = new QLabel(SqlStatusBar);
    StatusPanel->setMinimumWidth(50);
    SqlStatusBar->addWidget(StatusPanel);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(ToolBar2);
    body->addWidget(Splitter2, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(body, 1);
    layout->addWidget(SqlStatusBar);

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
    gridView->MayMoveTo = selection->MayMoveTo;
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
    // Ctrl+End goes to the result's last row, fetching what is left at once
    // (the view alone would stop at the last row fetched so far).
    grdData->installEventFilter(new TKeyFilter(grdData, [this](QKeyEvent *key) {
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier)
            return cancelRowByKey();
        if (key->key() != Qt::Key_End || !(key->modifiers() & Qt::ControlModifier))
            return false;
        const int column = qMax(0, grdData->currentIndex().column());
        navigate([this] { DataSetSql->Last(); });
        if (DataSetSql->CurrentRow() >= 0)
            putGridOn(GridModel->index(DataSetSql->CurrentRow(), column));
        return true;
    }));

    StringCellEditor = new TStringEditor(this);
    BytesCellEditor = new TBinaryEditor(this);
    LobCellEditor = new TTessaly(this);

    ShowGrid();
    resize(702, 495);
}

TSqlForm::~TSqlForm()
{
    // The editors' windows go before the data set they may still show.
    delete LobCellEditor;
    delete BytesCellEditor;
    delete StringCellEditor;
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
        {"nbInsert", "Insert record", TextIcon(QStringLiteral("+")), [ds] { ds->Insert(); }},
        {"nbDelete", "Delete record", TextIcon(QStringLiteral("\u2212")), [this] { navDelete(); }},
        {"nbEdit", "Edit record", TextIcon(QStringLiteral("\u25B2")), [ds] { ds->Edit(); }},
        {"nbPost", "Post edit", TextIcon(QStringLiteral("\u2714")), [ds] { ds->Post(); }},
        {"nbCancel", "Cancel edit", TextIcon(QStringLiteral("\u2716")), [ds] { ds->Cancel(); }},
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
    QWidget *focus = QApplication::focusWidget();
    return focus && focus != grdData && grdData->isAncestorOf(focus) ? focus : nullptr;
}

bool TSqlForm::commitCellEditor()
{
    // An open in-place editor hands its text to the row.
    QWidget *editor = openCellEditor();
    if (!editor)
        return true;
    const int shown = m_failuresShown;
    QMetaObject::invokeMethod(grdData, "commitData", Q_ARG(QWidget *, editor));
    closeCellEditor();
    return m_failuresShown == shown;
}

void TSqlForm::closeCellEditor()
{
    if (QWidget *editor = openCellEditor())
        QMetaObject::invokeMethod(grdData, "closeEditor", Q_ARG(QWidget *, editor),
                                  Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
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
    // While a cell is edited in place the keys go to its editor, not here.
    if (watched == grdData && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QModelIndex index = grdData->currentIndex();
        if (TFieldEditor *editor = CellEditorForKey(index, key->key(), key->modifiers())) {
            Guard([&] { runFieldEditor(editor, index); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TSqlForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    edtSql->setFocus();
}

void TSqlForm::closeEvent(QCloseEvent *event)
{
    if (!CloseQuery()) {
        event->ignore();
        return;
    }
    DataSetSql->Close();
    QWidget::closeEvent(event);
}

bool TSqlForm::CloseQuery()
{
    bool settled = false;
    Guard([&] { settled = settleRowBeforeClose(); });
    return settled;
}

bool TSqlForm::settleRowBeforeClose()
{
    if (!DataSetSql->Active())
        return true;
    if (!commitCellEditor())
        return false; // the text did not fit its field, and the box said so
    const TDataSetState state = DataSetSql->State();
    if (state != TDataSetState::dsEdit && state != TDataSetState::dsInsert)
        return true;
    // A row put in edit but left as it was needs no answer.
    if (!DataSetSql->Modified()) {
        DataSetSql->Cancel();
        return true;
    }
    // The question names no window: the one it is about comes forward.
    if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget()); frame && frame->mdiArea())
        frame->mdiArea()->setActiveSubWindow(frame);
    switch (Prompt()->Question(this, QStringLiteral("Save"), QStringLiteral("Save Changes?"),
                               QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes,
                               QMessageBox::NoIcon)) {
    case QMessageBox::Yes: return postPending();
    case QMessageBox::No: DataSetSql->Cancel(); return true;
    default: return false;
    }
}

TLobObjectFactory *TSqlForm::lobFactory() const
{
    if (m_lobFactory)
        return m_lobFactory;
    try {
        if (TLobObjectFactory *f = TVarnell::VarnellInstance()->LobObjectFactory.get())
            return f;
    } catch (const Exception &) {
    }
    static TLobObjectFactory fallback;
    return &fallback;
}

void TSqlForm::SetSqlText(const QString &text)
{
    QString sql = text;
    if (m_connection->ProviderName() == QStringLiteral("Access"))
        sql.remove(u'[').remove(u']');
    edtSql->setPlainText(sql);
}

void TSqlForm::SetSqlFileText(const QString &text)
{
    edtSql->setPlainText(text);
}

QString TSqlForm::GetSqlText() const
{
    // A line break at the very end ends the last line; it starts no new one.
    QString text;
    const QTextBlock last = edtSql->document()->lastBlock();
    for (QTextBlock b = edtSql->document()->firstBlock(); b.isValid(); b = b.next()) {
        if (b == last && b.text().isEmpty())
            break;
        text += b.text() + u'\n';
    }
    return text;
}

void TSqlForm::actClearExecute()
{
    edtSql->clear();
}

void TSqlForm::btnWrapClick()
{
    edtSql->SetWordWrap(btnWrap->isChecked());
}

void TSqlForm::tbLoadClick()
{
    const QString fileName =
        Prompt()->OpenFile(this, QStringLiteral("Open"), QString(), kSqlFilter, QStringLiteral("sql"));
    if (fileName.isEmpty())
        return;
    // Read as the main window's Open Sql reads; shown as it is, no bracket stripping.
    SetSqlFileText(LoadTextFromFile(fileName).replace(QLatin1String("\r\n"), QLatin1String("\n")));
}

void TSqlForm::tbSaveClick()
{
    const QString fileName =
        Prompt()->SaveFile(this, QStringLiteral("Save As"), QString(), kSqlFilter, QStringLiteral("sql"));
    if (fileName.isEmpty())
        return;
    // Written as the main window's Save Sql writes it.
    SaveWholeFile(fileName, WithCrLfLineEnds(GetSqlText()).toLocal8Bit());
}

void TSqlForm::ShowGrid()
{
    pnlInfo->hide();
    pnlGrid->show();
}

void TSqlForm::ShowInfo()
{
    pnlGrid->hide();
    pnlInfo->show();
}

QString TSqlForm::selectedOrWhole() const
{
    const QTextCursor cursor = edtSql->textCursor();
    if (cursor.hasSelection())
        return cursor.selectedText().replace(QChar::ParagraphSeparator, u'\n').replace(QChar::LineSeparator, u'\n');
    return edtSql->toPlainText();
}

void TSqlForm::setMemoColour(const QColor &colour)
{
    QPalette pal = memInfo->palette();
    pal.setColor(QPalette::Text, colour);
    memInfo->setPalette(pal);
}

void TSqlForm::actRunSqlExecute()
{
    // The query is closed to run the text: a changed row is settled first.
    if (!settleRowBeforeClose())
        return;
    QElapsedTimer timer;
    timer.start();
    ElapsedMs = 0;
    const QString text = selectedOrWhole();
    StatusPanel->clear();
    memInfo->clear();
    setMemoColour(Qt::black);
    if (text.trimmed().toLower().startsWith(QStringLiteral("select"))) {
        ShowGrid();
        OpenQuery();
        if (DataSetSql->IsQuery()) {
            SetupResultColumns();
            ElapsedMs = double(timer.elapsed());
        }
        return;
    }
    const bool rows = RunScript();
    ElapsedMs = double(timer.elapsed());
    if (rows) {
        ShowGrid();
        SetupResultColumns();
        setCaptionFromText();
        return;
    }
    ShowInfo();
    memInfo->appendPlainText(ElapsedText(ElapsedMs));
}

QString TSqlForm::ElapsedText(double ms, const QLocale &locale)
{
    // General float text: the locale's decimal separator, never a group separator.
    QLocale plain = locale;
    plain.setNumberOptions(plain.numberOptions() | QLocale::OmitGroupSeparator);
    return plain.toString(ms / 1000.0, 'g', QLocale::FloatingPointShortest) + QStringLiteral(" seconds. ");
}

void TSqlForm::setCaptionFromText()
{
    setWindowTitle(QStringLiteral("Query - ") + edtSql->document()->firstBlock().text());
}

void TSqlForm::openQueryText(const QString &sql)
{
    TBusyCursor busy;
    grdData->setUpdatesEnabled(false);
    const auto resume = qScopeGuard([this] { grdData->setUpdatesEnabled(true); });
    DataSetSql->SetSQL(sql);
    DataSetSql->Open();
}

void TSqlForm::OpenQuery(const QString &text)
{
    DataSetSql->Close();
    // A comment after the final ";" would reach the driver as a second statement.
    QString sql = TLobExportSession::WithoutEmptyTail(text.isEmpty() ? selectedOrWhole().trimmed() : text);
    if (sql.endsWith(u';'))
        sql.chop(1);
    try {
        openQueryText(sql);
    } catch (const Exception &e) {
        ShowInfo();
        memInfo->appendPlainText(e.message());
        setMemoColour(Qt::red);
    }
    setCaptionFromText();
}

void TSqlForm::scriptError(const QString &message)
{
    memInfo->appendPlainText(message);
    memInfo->appendPlainText(QString());
    setMemoColour(Qt::red);
}

bool TSqlForm::RunScript()
{
    const QString text = selectedOrWhole();
    TBusyCursor busy;
    ShowInfo();
    DataSetSql->Close();
    const QStringList statements = SplitSqlScript(text, m_connection->ScriptDialect());
    // Each statement runs once; the last runs in the query, so rows it
    // returns are shown without running it again.
    for (qsizetype i = 0; i < statements.size(); ++i) {
        try {
            if (i == statements.size() - 1) {
                openQueryText(statements.at(i));
                return DataSetSql->IsQuery();
            }
            TUniQuery query(m_connection);
            query.SetSQL(statements.at(i));
            query.ExecuteText();
        } catch (const Exception &e) {
            scriptError(e.message());
            return false;
        }
    }
    return false;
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

bool TSqlForm::postPending()
{
    if (DataSetSql->State() == TDataSetState::dsBrowse || DataSetSql->State() == TDataSetState::dsInactive)
        return true;
    try {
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

bool TSqlForm::mayMoveGridTo(const QModelIndex &target)
{
    // The grid following the record, or staying on its row, always may.
    if (m_following || !target.isValid() || !DataSetSql->Active() || target.row() == DataSetSql->CurrentRow())
        return true;
    // One try per user action: a move asked for while its box is up waits.
    if (m_leavingRow)
        return false;
    m_leavingRow = true;
    const auto done = qScopeGuard([this] { m_leavingRow = false; });
    Guard([&] {
        if (!commitCellEditor() || !postPending())
            return;
        m_following = true;
        const auto followed = qScopeGuard([this] { m_following = false; });
        DataSetSql->SetRecNo(target.row() + 1);
    });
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
    if (index.row() != DataSetSql->CurrentRow()) {
        grdData->setCurrentIndex(index);
        if (index.row() != DataSetSql->CurrentRow())
            return;
    }
    // A pending edit of the row is posted before the editor shows the field.
    if (!commitCellEditor() || !postPending())
        return;
    const int field = index.column();
    editor->SetDataField(DataSetSql->Field(field).name);
    editor->SetDataSource(dsQuery);
    editor->SetReadOnly(DataSetSql->FieldReadOnly(field));
    grdData->setEnabled(false);
    const auto unbind = qScopeGuard([this, editor, index] {
        grdData->setEnabled(true);
        DataSetSql->ReleaseReader(); // kept while the editor stepped through the rows
        editor->SetDataSource(nullptr);
        editor->SetDataField(QString());
        grdData->update(index);
    });
    editor->Execute();
    GridModel->submit();
}

#include "USqlForm.moc"
