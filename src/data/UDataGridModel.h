#pragma once
// The result grid's model over a data set: rows come in pages as the view
// scrolls (canFetchMore/fetchMore), a large-object cell offers only what
// its picture needs (null-ness, size, field type) and is not editable in
// place, nor is a bytes cell; a typed value edits the row, and the row is
// posted when the current row changes or on submit. Errors of a fetch, an
// edit or a post never cross the event loop: they are reported by
// errorOccurred with the database's message, and the row keeps its values.
// A typed value the row refused (one that does not convert) keeps the row
// from being posted until that cell is typed again or its typing dropped
// (revert): the row is never stored without it.
#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QPointer>

class TDataSet;

class TDataGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Roles {
        FieldTypeRole = Qt::UserRole + 1, // TFieldType of the column (int)
        IsNullRole,                       // bool
        DataSizeRole,                     // qint64 bytes of a large object's value
        IsLobRole                         // bool
    };

    explicit TDataGridModel(QObject *parent = nullptr);
    ~TDataGridModel() override;

    TDataSet *DataSet() const { return m_dataSet; }
    void SetDataSet(TDataSet *dataSet);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    // The cell whose typed value was refused and is neither typed again nor
    // dropped since; invalid when there is none.
    QModelIndex RefusedCell() const { return m_refused; }

public slots:
    // Posts a pending edit; false (and errorOccurred) when the post failed.
    // False without a post while a typed value is refused (its message was
    // given when it was typed).
    bool submit() override;
    // Drops the refused value and cancels the row's changes.
    void revert() override;

signals:
    void errorOccurred(const QString &message);

protected:
    // The refused value's typing is dropped: the row may be posted again.
    void forgetRefusal() { m_refused = QPersistentModelIndex(); }

private:
    void attach();
    void reset();
    bool guarded(const std::function<void()> &action);

    QPointer<TDataSet> m_dataSet;
    // Requests that follow each other closely (scrolling towards the end)
    // fetch growing batches, so the view repaints once per batch, not per page.
    QElapsedTimer m_lastFetch;
    int m_batch = 0;
    int m_rows = 0;
    int m_columns = 0;
    QList<QMetaObject::Connection> m_connections;
    QPersistentModelIndex m_refused;
};
