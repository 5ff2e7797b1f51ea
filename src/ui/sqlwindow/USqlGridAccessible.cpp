/*
 * Exposes the SQL result grid to screen readers as an accessible table. The factory gives each
 * TSqlGridView a TSqlGridAccessible, which numbers its children row by row over one header row,
 * one header column and the body cells. place() creates or reuses a TSqlGridCellAccessible for
 * each (row, column) pair, registers it with QAccessible and keeps its id in m_cells. A cell
 * object holds only the view and its coordinates, and reads text, geometry and state from the
 * model and view on every call. On a model change, and when the table is destroyed, every
 * registered cell is deleted, so ids are created fresh afterwards.
 */
#include "ui/sqlwindow/USqlGridView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHeaderView>
#include <QPersistentModelIndex>
#include <QPointer>

namespace {

// A cell or header of the grid as a screen reader sees it. It keeps only
// its place, so a model reset leaves nothing stale behind.
class TSqlGridCellAccessible : public QAccessibleInterface,
                               public QAccessibleTableCellInterface,
                               public QAccessibleActionInterface {
public:
    // row -1: the column headers; column -1: the row headers.
    TSqlGridCellAccessible(TSqlGridView *view, int row, int column) : m_view(view), m_row(row), m_column(column) {}

    // Only the upper bounds are checked, because -1 is a header coordinate; that makes the corner
    // (-1, -1) valid too. After rows are removed, a cell past the new end reports itself invalid
    // instead of reading some other row.
    bool isValid() const override
    {
        if (!m_view || !m_view->model())
            return false;
        const QAbstractItemModel *model = m_view->model();
        return m_row < model->rowCount() && m_column < model->columnCount();
    }
    QObject *object() const override { return nullptr; }
    // This checks m_view because table() returns nullptr once the view is gone.
    QWindow *window() const override { return m_view ? table()->window() : nullptr; }
    QAccessibleInterface *parent() const override { return table(); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        // Only the Name text is provided; descriptions, values and every other text kind are
        // empty.
        if (t != QAccessible::Name || !isValid())
            return QString();
        const QAbstractItemModel *model = m_view->model();
        // The corner where the two headers meet has no text.
        if (m_row < 0 && m_column < 0)
            return QString();
        if (m_row < 0)
            return model->headerData(m_column, Qt::Horizontal).toString();
        if (m_column < 0)
            return model->headerData(m_row, Qt::Vertical).toString();
        // A large-object cell says its picture's word (nothing when empty).
        const QVariant spoken = index().data(Qt::AccessibleTextRole);
        // An invalid AccessibleTextRole means the model has no spoken word for the cell, so its
        // display text is read instead.
        return spoken.isValid() ? spoken.toString() : index().data(Qt::DisplayRole).toString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!isValid())
            return QRect();
        // A header element is its section's strip inside the header's viewport. For example, a
        // horizontal section at viewport x 150 with width 80 gives (150, 0, 80, header height),
        // which is then mapped to screen coordinates.
        if (m_row < 0 || m_column < 0) {
            QHeaderView *header = m_row < 0 ? m_view->horizontalHeader() : m_view->verticalHeader();
            const int section = m_row < 0 ? m_column : m_row;
            // section is negative only for the corner; a hidden header has no place on screen.
            if (section < 0 || header->isHidden())
                return QRect();
            const QRect r = header->orientation() == Qt::Horizontal
                ? QRect(header->sectionViewportPosition(section), 0, header->sectionSize(section), header->height())
                : QRect(0, header->sectionViewportPosition(section), header->width(), header->sectionSize(section));
            return QRect(header->viewport()->mapToGlobal(r.topLeft()), r.size());
        }
        // visualRect is in viewport coordinates, so it is mapped through the viewport, not through
        // the view.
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
        // An invalid element reports only the invalid flag, with no other flags set.
        if (!isValid()) {
            st.invalid = true;
            return st;
        }
        st.disabled = !m_view->isEnabled();
        // Headers carry only the disabled flag; selection, focus and visibility apply to body
        // cells alone.
        if (!isCell())
            return st;
        st.selectable = true;
        st.focusable = true;
        st.selected = isSelected();
        st.focused = m_view->hasFocus() && m_view->currentIndex() == index();
        // Here invisible means scrolled out of the viewport.
        st.invisible = !m_view->viewport()->rect().intersects(m_view->visualRect(index()));
        return st;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // Headers expose neither the table-cell nor the action interface, so they cannot be
        // pressed or toggled.
        if (type == QAccessible::TableCellInterface && isCell())
            return static_cast<QAccessibleTableCellInterface *>(this);
        if (type == QAccessible::ActionInterface && isCell())
            return static_cast<QAccessibleActionInterface *>(this);
        return nullptr;
    }

    bool isSelected() const override { return isValid() && isCell() && m_view->selectionModel()->isSelected(index()); }
    // The column header sits in child row 0, at column m_column + 1 of the table's child
    // numbering.
    QList<QAccessibleInterface *> columnHeaderCells() const override { return header(0, m_column + 1); }
    // The row header sits in child row m_row + 1, at column 0.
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
            // The persistent index follows its row if rows are inserted or removed before the
            // queued call runs, and it becomes invalid if the row goes. The QPointer does the same
            // for the view.
            const QPersistentModelIndex cell = index();
            QMetaObject::invokeMethod(
                view.data(),
                [view, cell] {
                    if (!view || !cell.isValid() || !view->isEnabled())
                        return;
                    // The move can be refused, leaving another cell current. The editor opens only
                    // if this cell really became current and an OpenCellEditor handler is set.
                    view->setCurrentIndex(cell);
                    if (view->currentIndex() == cell && view->OpenCellEditor)
                        view->OpenCellEditor(cell);
                },
                Qt::QueuedConnection);
        } else if (name == toggleAction()) {
            // Toggle flips the selection of this one cell without touching any others.
            m_view->selectionModel()->select(index(), QItemSelectionModel::Toggle);
        }
    }
    // No shortcuts are advertised for either action.
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    // Headers carry -1 in one coordinate, so only a pair with both values non-negative is a body
    // cell.
    bool isCell() const { return m_row >= 0 && m_column >= 0; }
    QList<QAccessibleInterface *> header(int row, int column) const
    {
        QAccessibleInterface *grid = table();
        if (!grid || !isValid())
            return {};
        // This uses the same numbering as TSqlGridAccessible::child. With 3 columns the width is
        // 4, so header(0, 3) asks for child 3, the header of column 2, and header(2, 0) asks for
        // child 8, the header of row 1.
        QAccessibleInterface *cell = grid->child(row * (m_view->model()->columnCount() + 1) + column);
        return cell ? QList<QAccessibleInterface *>{cell} : QList<QAccessibleInterface *>{};
    }
    // The index is looked up afresh on each call, so no QModelIndex is kept across model changes.
    QModelIndex index() const { return m_view->model()->index(m_row, m_column); }

    // This becomes null once the view is deleted, which the methods above check before using it.
    QPointer<TSqlGridView> m_view;
    int m_row;
    int m_column;
};

// The grid as a table of cells after a header row and a header column,
// numbered as the view numbers them in its focus events.
class TSqlGridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit TSqlGridAccessible(TSqlGridView *view) : QAccessibleWidget(view, QAccessible::Table) {}
    // The cells are registered apart from this object, so they are deleted here rather than left
    // in QAccessible's registry.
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
        // There is one extra row and one extra column for the headers. For example, 3 rows by 2
        // columns give 4 × 3 = 12 children, with child 0 being the corner.
        return model ? (model->rowCount() + 1) * (model->columnCount() + 1) : 0;
    }
    QAccessibleInterface *child(int index) const override
    {
        const QAbstractItemModel *model = view()->model();
        if (!model || index < 0 || index >= childCount())
            return nullptr;
        const int width = model->columnCount() + 1;
        // With 2 columns the width is 3. Child 7 gives 7 / 3 - 1 = 1 and 7 % 3 - 1 = 0, which is
        // body cell (1, 0). Child 1 gives (-1, 0), the header of column 0.
        return place(index / width - 1, index % width - 1);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const auto *cell = dynamic_cast<const TSqlGridCellAccessible *>(child);
        const QAbstractItemModel *model = view()->model();
        if (!cell || !model || !cell->isValid())
            return -1;
        // This is the inverse of child(): with 2 columns, cell (1, 0) returns 2 * 3 + 0 + 1 = 7.
        return (cell->rowIndex() + 1) * (model->columnCount() + 1) + cell->columnIndex() + 1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        // indexAt finds only body cells, so a point over a header gives nullptr instead of a
        // header element.
        const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() ? place(index.row(), index.column()) : nullptr;
    }

    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override
    {
        const QAbstractItemModel *model = view()->model();
        // Only body cells are reachable here; headers are reached through child() or through a
        // cell's header lists.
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
    // This counts the individual selected cells, the same list that selectedIndexes returns.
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
        // Only columns that are wholly selected are listed, as QItemSelectionModel reports them.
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
        // The root parent is passed, so these check top-level rows and columns.
        return view()->selectionModel() && view()->selectionModel()->isColumnSelected(column, QModelIndex());
    }
    bool isRowSelected(int row) const override
    {
        return view()->selectionModel() && view()->selectionModel()->isRowSelected(row, QModelIndex());
    }
    bool selectRow(int row) override
    {
        // Selecting a line's first cell with the Rows or Columns flag extends the selection to the
        // whole row or column.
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
        // With no model, no selection model, or a line out of range, this returns false and leaves
        // the selection unchanged.
        if (!model || !view()->selectionModel() || row < 0 || column < 0 || row >= model->rowCount()
            || column >= model->columnCount())
            return false;
        view()->selectionModel()->select(model->index(row, column), how);
        return true;
    }
    QAccessibleInterface *place(int row, int column) const
    {
        const QPair<int, int> key(row, column);
        // A cached id is reused only while QAccessible still resolves it. Otherwise a new cell is
        // created, and its id replaces the stale one under the same key.
        if (const auto found = m_cells.constFind(key); found != m_cells.cend())
            if (QAccessibleInterface *cell = QAccessible::accessibleInterface(*found))
                return cell;
        auto *cell = new TSqlGridCellAccessible(view(), row, column);
        // registerAccessibleInterface gives QAccessible ownership, which is why forgetCells
        // releases cells through deleteAccessibleInterface.
        m_cells.insert(key, QAccessible::registerAccessibleInterface(cell));
        return cell;
    }
    void forgetCells()
    {
        // std::as_const keeps the loop from detaching the hash.
        for (const QAccessible::Id id : std::as_const(m_cells))
            QAccessible::deleteAccessibleInterface(id);
        m_cells.clear();
    }

    // This is mutable because place() fills it from const accessors such as child() and cellAt().
    mutable QHash<QPair<int, int>, QAccessible::Id> m_cells;
};

} // namespace

// This matches QAccessible::InterfaceFactory: the class name is ignored, and any object that is
// not a TSqlGridView gets nullptr so other factories can answer for it.
QAccessibleInterface *SqlGridAccessibleFactory(const QString &, QObject *object)
{
    if (auto *view = qobject_cast<TSqlGridView *>(object))
        return new TSqlGridAccessible(view);
    return nullptr;
}
