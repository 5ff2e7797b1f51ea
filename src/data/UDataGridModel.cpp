/*
 * Mirrors a TDataSet as a flat table. The row and column counts live in m_rows and m_columns, and
 * rowCount and columnCount answer from these. reset sets them, and the insert and remove signals
 * that attach connects move them. SetDataSet drops the old connections before making new ones.
 * Each call into the data set that can throw runs through guarded, which turns the exception into
 * errorOccurred. A cell whose typed value failed is kept in m_refused, which setData and submit
 * check before any post.
 */
#include "data/UDataGridModel.h"

#include "data/UDataSet.h"
#include "platform/Exceptions.h"

TDataGridModel::TDataGridModel(QObject *parent) : QAbstractTableModel(parent) {}

TDataGridModel::~TDataGridModel() = default;

void TDataGridModel::SetDataSet(TDataSet *dataSet)
{
    // Setting the same data set again would otherwise reset the model and clear any refusal for
    // nothing.
    if (m_dataSet == dataSet)
        return;
    // Disconnected first, so signals from the old data set can no longer move this model's counts.
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_dataSet = dataSet;
    attach();
    reset();
}

void TDataGridModel::attach()
{
    TDataSet *ds = m_dataSet;
    if (!ds)
        return;
    m_connections << connect(ds, &TDataSet::opened, this, &TDataGridModel::reset);
    m_connections << connect(ds, &TDataSet::closed, this, &TDataGridModel::reset);
    // Queued, so reset runs from the event loop after the data set is gone. By then m_dataSet
    // reads null and the model empties to zero rows and columns.
    m_connections << connect(ds, &QObject::destroyed, this, &TDataGridModel::reset, Qt::QueuedConnection);
    m_connections << connect(ds, &TDataSet::rowsAboutToBeInserted, this,
                             [this](int first, int last) { beginInsertRows(QModelIndex(), first, last); });
    // The count changes between begin and end, so a view that asks after endInsertRows sees it.
    // For example, first 10 and last 14 add 5 rows.
    m_connections << connect(ds, &TDataSet::rowsInserted, this, [this](int first, int last) {
        m_rows += last - first + 1;
        endInsertRows();
    });
    m_connections << connect(ds, &TDataSet::rowsAboutToBeRemoved, this,
                             [this](int first, int last) { beginRemoveRows(QModelIndex(), first, last); });
    m_connections << connect(ds, &TDataSet::rowsRemoved, this, [this](int first, int last) {
        m_rows -= last - first + 1;
        endRemoveRows();
    });
    m_connections << connect(ds, &TDataSet::rowChanged, this, [this](int row) {
        if (row >= 0 && row < m_rows && m_columns > 0)
            emit dataChanged(index(row, 0), index(row, m_columns - 1));
    });
    // A field of -1 (as Cancel sends) refreshes the whole current row; otherwise only that one
    // cell is refreshed.
    m_connections << connect(ds, &TDataSet::fieldChanged, this, [this](int field) {
        const int row = m_dataSet ? m_dataSet->CurrentRow() : -1;
        if (row < 0 || row >= m_rows || m_columns == 0)
            return;
        if (field < 0)
            emit dataChanged(index(row, 0), index(row, m_columns - 1));
        else
            emit dataChanged(index(row, field), index(row, field));
    });
    m_connections << connect(ds, &TDataSet::stateChanged, this, [this] {
        // Posted or cancelled: nothing typed is pending any more.
        const TDataSetState state = m_dataSet ? m_dataSet->State() : TDataSetState::dsInactive;
        if (state != TDataSetState::dsEdit && state != TDataSetState::dsInsert)
            forgetRefusal();
        const int row = m_dataSet ? m_dataSet->CurrentRow() : -1;
        if (row >= 0 && row < m_rows)
            emit headerDataChanged(Qt::Vertical, row, row);
    });
}

void TDataGridModel::reset()
{
    forgetRefusal();
    // The counts are read between begin and end, so views never see the new counts against the old
    // layout.
    beginResetModel();
    const bool active = m_dataSet && m_dataSet->Active();
    m_rows = active ? m_dataSet->RecordCount() : 0;
    m_columns = active ? m_dataSet->FieldCount() : 0;
    endResetModel();
}

// Only Exception and std::exception are caught; anything else still propagates to the caller.
bool TDataGridModel::guarded(const std::function<void()> &action)
{
    try {
        action();
        return true;
    } catch (const Exception &e) {
        emit errorOccurred(e.message());
    } catch (const std::exception &e) {
        emit errorOccurred(QString::fromUtf8(e.what()));
    }
    return false;
}

int TDataGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int TDataGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant TDataGridModel::data(const QModelIndex &index, int role) const
{
    TDataSet *ds = m_dataSet;
    if (!ds || !index.isValid() || index.row() >= m_rows || index.column() >= m_columns)
        return QVariant();
    const int row = index.row();
    const int field = index.column();
    const TDataField &f = ds->Field(field);
    // The row being edited shows its buffer.
    const bool buffered = row == ds->CurrentRow() && ds->FieldModified(field);
    const bool isNull = buffered ? ds->IsNull(field) : ds->CachedIsNull(row, field);
    switch (role) {
    case FieldTypeRole: return int(f.type);
    case IsLobRole: return f.isBlob();
    case IsNullRole: return isNull;
    case DataSizeRole:
        if (!f.isBlob())
            return QVariant();
        // For a cached large object the cached value is its size, so toLongLong gives the byte
        // count.
        return buffered ? ds->DataSize(field) : (isNull ? qint64(0) : ds->CachedValue(row, field).toLongLong());
    case Qt::DisplayRole:
    case Qt::EditRole: {
        if (f.isBlob() || isNull)
            return QVariant();
        QVariant v = buffered ? ds->Value(field) : ds->CachedValue(row, field);
        if (IsBytesFieldType(f.type) && role == Qt::DisplayRole)
            return QString::fromLatin1(v.toByteArray().left(64).toHex(' '));
        return v;
    }
    default: return QVariant();
    }
}

QVariant TDataGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || !m_dataSet)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return section < m_columns ? m_dataSet->Field(section).name : QVariant();
    if (section == m_dataSet->CurrentRow()) {
        if (m_dataSet->State() == TDataSetState::dsInsert)
            return QStringLiteral("*");
        if (m_dataSet->State() == TDataSetState::dsEdit)
            return QStringLiteral("I");
    }
    // Other rows are numbered from one: section 0 shows 1.
    return section + 1;
}

Qt::ItemFlags TDataGridModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (!m_dataSet || !index.isValid() || index.column() >= m_columns)
        return flags;
    const TDataField &f = m_dataSet->Field(index.column());
    // Large objects and bytes are edited in their field editors, never typed.
    if (!m_dataSet->FieldReadOnly(index.column()) && !f.isBlob() && !IsBytesFieldType(f.type))
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool TDataGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    TDataSet *ds = m_dataSet;
    if (!ds || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    // Another row is reached by posting this one, which a refused value stops.
    if (m_refused.isValid() && index.row() != m_refused.row())
        return false;
    bool onRow = false, set = false;
    const bool ok = guarded([&] {
        if (index.row() != ds->CurrentRow())
            ds->SetRecNo(index.row() + 1); // posts the row left behind
        // A row number the data set cannot reach leaves the current row unchanged, and nothing is
        // set.
        if (index.row() != ds->CurrentRow())
            return;
        onRow = true;
        ds->Edit();
        if (value.typeId() == QMetaType::QString)
            ds->SetText(index.column(), value.toString());
        else
            ds->SetValue(index.column(), value);
        set = true;
    });
    // A failure on the way to the row, such as a failed post of the row left behind, is reported
    // but does not mark this cell.
    if (!ok && onRow) // the value refused, and said why
        m_refused = index;
    else if (set && m_refused == index)
        forgetRefusal();
    return set;
}

bool TDataGridModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_dataSet && m_dataSet->Active() && !m_dataSet->AllFetched();
}

void TDataGridModel::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid() || !m_dataSet)
        return;
    // With a page of 100, requests come as batches of 100, 200, 400 and so on. These are capped at
    // 1048576 rows. A pause of 300 ms or more starts again at one page.
    constexpr qint64 kCloseMs = 300; // a request this soon after the last one doubles the batch
    constexpr int kBudgetMs = 150;   // a batch reads no longer than this (after its first page)
    const int page = m_dataSet->PageSize();
    const bool soon = m_lastFetch.isValid() && m_lastFetch.elapsed() < kCloseMs;
    m_batch = soon ? std::min(m_batch * 2, 1 << 20) : page;
    guarded([&] { m_dataSet->FetchFor(m_batch, kBudgetMs); });
    m_lastFetch.start();
}

bool TDataGridModel::submit()
{
    if (!m_dataSet)
        return true;
    // Posting is not attempted while the refused value stands.
    if (m_refused.isValid())
        return false;
    return guarded([&] { m_dataSet->CheckBrowseMode(); });
}

void TDataGridModel::revert()
{
    // The refusal is dropped first, since Cancel discards the buffer that held the refused value;
    // in insert state Cancel also removes the new row.
    forgetRefusal();
    if (m_dataSet)
        m_dataSet->Cancel();
}
