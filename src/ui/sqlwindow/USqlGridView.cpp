#include "ui/sqlwindow/USqlGridView.h"

#include "data/UDataGridModel.h"
#include "data/UDataSet.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScopeGuard>

void TSqlGridSelection::setCurrentIndex(const QModelIndex &index, QItemSelectionModel::SelectionFlags command)
{
    // The row aimed at, wherever leaving a new row puts it.
    const QPersistentModelIndex target(KeepRow && index.isValid() && currentIndex().isValid()
                                           ? index.sibling(currentIndex().row(), index.column())
                                           : index);
    if (!MayMoveTo || MayMoveTo(target)) {
        QItemSelectionModel::setCurrentIndex(target, command);
        return;
    }
    // The view selects what it meant to move to right after asking:
    // the current cell is what stays chosen.
    QMetaObject::invokeMethod(
        this, [this] { select(currentIndex(), QItemSelectionModel::ClearAndSelect); }, Qt::QueuedConnection);
}

bool TSqlGridView::refused(const QModelIndex &index)
{
    if (!m_refused && index.isValid() && index.row() != currentIndex().row() && MayMoveTo)
        m_refused = !MayMoveTo(index);
    return m_refused;
}

namespace {

// The column header: a click or drag on it chooses columns with the current
// cell kept on its row (the table view would put it on the top row shown,
// moving the record).
class TSqlGridHeader : public QHeaderView {
public:
    explicit TSqlGridHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent) {}

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        onCurrentRow([&] { QHeaderView::mousePressEvent(event); });
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        onCurrentRow([&] { QHeaderView::mouseMoveEvent(event); });
    }

private:
    void onCurrentRow(const std::function<void()> &handle)
    {
        auto *selection = qobject_cast<TSqlGridSelection *>(selectionModel());
        if (selection)
            selection->KeepRow = true;
        const auto done = qScopeGuard([selection] {
            if (selection)
                selection->KeepRow = false;
        });
        handle();
    }
};

} // namespace

TSqlGridView::TSqlGridView(QWidget *parent) : QTableView(parent)
{
    auto *header = new TSqlGridHeader(this);
    header->setSectionsClickable(true);
    header->setHighlightSections(true);
    setHorizontalHeader(header);
}

void TSqlGridView::mousePressEvent(QMouseEvent *event)
{
    m_refused = false;
    const auto refocus = qScopeGuard([this] { focusRefusedEditor(); });
    const QPoint at = event->position().toPoint();
    const QPersistentModelIndex cell = indexAt(at);
    if (refused(cell))
        return;
    if (cell.isValid() && indexAt(at) != cell) {
        // The new row left behind went and the rows after it moved up: the
        // press goes to the row it was on, not the one now under the mouse.
        setCurrentIndex(cell);
        m_refused = true;
        return;
    }
    QTableView::mousePressEvent(event);
}

void TSqlGridView::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton) || !refused(indexAt(event->position().toPoint())))
        QTableView::mouseMoveEvent(event);
}

void TSqlGridView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_refused)
        QTableView::mouseReleaseEvent(event);
    m_refused = false;
}

void TSqlGridView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const auto refocus = qScopeGuard([this] { focusRefusedEditor(); });
    // The press before it moved the row, or was refused and said why.
    m_refused = indexAt(event->position().toPoint()).row() != currentIndex().row();
    if (!m_refused)
        QTableView::mouseDoubleClickEvent(event);
}

void TSqlGridView::focusRefusedEditor()
{
    // The press took the focus from it, and the editor would go as a focus
    // loss closes it: its text is to be mended or dropped first.
    const auto *grid = qobject_cast<const TDataGridModel *>(model());
    const QModelIndex refused = grid ? grid->RefusedCell() : QModelIndex();
    if (QWidget *editor = refused.isValid() ? indexWidget(refused) : nullptr)
        editor->setFocus();
}

bool TSqlGridView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    if (index.isValid() && index.row() != currentIndex().row())
        return false;
    return QTableView::edit(index, trigger, event);
}

void TSqlGridView::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    const auto *grid = qobject_cast<const TDataGridModel *>(model());
    const QModelIndex refused = grid ? grid->RefusedCell() : QModelIndex();
    if (editor && refused.isValid() && hint != QAbstractItemDelegate::RevertModelCache
        && indexWidget(refused) == editor) {
        editor->setFocus();
        return;
    }
    QTableView::closeEditor(editor, hint);
}
