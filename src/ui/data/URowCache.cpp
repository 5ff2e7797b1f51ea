/*
 * Caches grid rows column by column, with three kinds of column. Plain values are kept as
 * variants, integers as 64-bit numbers with a separate null flag, and large objects only as their
 * byte size, where -1 means null. setColumns fixes the layout and empties the rows; append,
 * insert, remove and set then keep every column's vectors as long as the row count.
 */
#include "ui/data/URowCache.h"

#include "platform/dac/UniQuery.h"

namespace {

bool isIntegerType(TFieldType t)
{
    switch (t) {
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint: case ftShortint:
    case ftByte: case ftLongWord:
        return true;
    default:
        return false;
    }
}

} // namespace

// Null counts as 0 bytes, and a string is measured in UTF-8, so "é" counts as 2 bytes.
qint64 LobValueSize(const QVariant &value)
{
    if (value.isNull())
        return 0;
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray().size();
    if (value.typeId() == QMetaType::QString)
        return value.toString().toUtf8().size();
    return value.toByteArray().size();
}

void TRowCache::setColumns(const QList<TFieldType> &types)
{
    m_columns.clear();
    m_rows = 0;
    for (TFieldType t : types) {
        Column c;
        c.type = t;
        // Integer covers only the types listed in the switch; any type that IsBlobFieldType
        // rejects and the switch does not list becomes Value.
        c.kind = IsBlobFieldType(t) ? TColumnKind::Lob : isIntegerType(t) ? TColumnKind::Integer : TColumnKind::Value;
        m_columns.push_back(std::move(c));
    }
}

void TRowCache::clear()
{
    setColumns({});
}

void TRowCache::store(Column &c, size_t row, const QVariant &value)
{
    switch (c.kind) {
    case TColumnKind::Value:
        c.values[row] = value;
        break;
    case TColumnKind::Integer:
        c.nulls[row] = value.isNull();
        // A null integer also stores 0, so only the nulls flag tells a null from a real zero.
        c.numbers[row] = value.isNull() ? 0 : value.toLongLong();
        break;
    case TColumnKind::Lob:
        // An empty value that is not null stores 0, which isNull treats as not null.
        c.numbers[row] = value.isNull() ? -1 : LobValueSize(value);
        break;
    }
}

void TRowCache::append(const TUniFields &fields)
{
    // A blank row is added first so that the slots already exist; fields must hold at least one
    // entry for each column.
    insert(m_rows, {});
    const size_t row = size_t(m_rows - 1);
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const TUniField &f = fields[int(i)];
        Column &c = m_columns[i];
        if (c.kind == TColumnKind::Lob)
            c.numbers[row] = f.IsNull() ? -1 : f.DataSize(); // the value itself is not kept
        else
            store(c, row, f.Value());
    }
}

void TRowCache::insert(int row, const QVariantList &values)
{
    for (size_t i = 0; i < m_columns.size(); ++i) {
        Column &c = m_columns[i];
        switch (c.kind) {
        case TColumnKind::Value:
            // Precondition: row lies from 0 to the current row count, and equal to the count means
            // the row goes at the end.
            c.values.insert(c.values.begin() + row, QVariant());
            break;
        case TColumnKind::Integer:
            c.numbers.insert(c.numbers.begin() + row, 0);
            c.nulls.insert(c.nulls.begin() + row, true);
            break;
        case TColumnKind::Lob:
            c.numbers.insert(c.numbers.begin() + row, -1);
            break;
        }
        // A value list shorter than the columns leaves the rest blank: inserting {5} into columns
        // [Integer, Value] stores a non-null 5 and a null variant.
        if (qsizetype(i) < values.size())
            store(c, size_t(row), values.at(qsizetype(i)));
    }
    ++m_rows;
}

void TRowCache::remove(int row)
{
    for (Column &c : m_columns) {
        if (c.kind == TColumnKind::Value)
            c.values.erase(c.values.begin() + row);
        else
            c.numbers.erase(c.numbers.begin() + row);
        // Integer columns also drop their null flag, so numbers and nulls stay aligned.
        if (c.kind == TColumnKind::Integer)
            c.nulls.erase(c.nulls.begin() + row);
    }
    --m_rows;
}

void TRowCache::set(int row, int column, const QVariant &value)
{
    store(m_columns.at(size_t(column)), size_t(row), value);
}

bool TRowCache::isNull(int row, int column) const
{
    const Column &c = m_columns.at(size_t(column));
    switch (c.kind) {
    case TColumnKind::Value: return c.values.at(size_t(row)).isNull();
    case TColumnKind::Integer: return c.nulls.at(size_t(row));
    case TColumnKind::Lob: return c.numbers.at(size_t(row)) < 0;
    }
    return true;
}

QVariant TRowCache::value(int row, int column) const
{
    const Column &c = m_columns.at(size_t(column));
    if (isNull(row, column))
        return QVariant();
    if (c.kind == TColumnKind::Value)
        return c.values.at(size_t(row));
    // For a large object the value is its byte size, not its content: a 10-byte blob reads as 10.
    return QVariant(c.numbers.at(size_t(row)));
}

qint64 TRowCache::lobSize(int row, int column) const
{
    const Column &c = m_columns.at(size_t(column));
    if (c.kind != TColumnKind::Lob)
        return -1;
    // A null large object gives 0, not -1; here -1 means only that the column holds no large
    // objects.
    return std::max<qint64>(0, c.numbers.at(size_t(row)));
}
