#pragma once
// The SQL window's result grid: its current cell goes to another row only
// when the form lets it, and its accessibility names what a cell shows.
#include <QItemSelectionModel>
#include <QTableView>
#include <functional>

class QAccessibleInterface;

// The grid's current cell goes to another row only when the form lets it:
// once the row left behind is posted and the record is on the new row. A
// refused move leaves the current cell where it was.
class TSqlGridSelection : public QItemSelectionModel {
    Q_OBJECT
public:
    using QItemSelectionModel::QItemSelectionModel;
    std::function<bool(const QModelIndex &)> MayMoveTo;
    // A move is kept on the current row (a column header being clicked).
    bool KeepRow = false;
    void setCurrentIndex(const QModelIndex &index, QItemSelectionModel::SelectionFlags command) override;
};

// The result grid; its default accessibility action on a cell does what
// Ctrl+Enter does there. A press on a row the grid may not move to does
// nothing more (no selection, no editor), and a cell is edited only on the
// current row. No press takes the focus from an editor whose text the row
// refused. A cell editor
// whose text the row refused stays open with the focus (whatever Qt would
// do next: the next cell, the row's post) until it is typed again or
// dropped with Escape.
class TSqlGridView : public QTableView {
    Q_OBJECT
public:
    explicit TSqlGridView(QWidget *parent = nullptr);
    // Opens the cell's field editor; false when the cell has none.
    std::function<bool(const QModelIndex &)> OpenCellEditor;
    std::function<bool(const QModelIndex &)> MayMoveTo;

protected:
    bool refused(const QModelIndex &index);
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;

protected slots:
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void focusRefusedEditor();
    bool m_refused = false;
};

// Makes the accessible table of a TSqlGridView (for QAccessible::installFactory).
QAccessibleInterface *SqlGridAccessibleFactory(const QString &className, QObject *object);
