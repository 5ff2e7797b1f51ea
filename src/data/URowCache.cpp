/*
 * Holds fetched result rows column by column. setColumns gives each column a storage kind from its
 * field type, and append, insert and set all route values through store into that kind's vectors:
 * Integer keeps qint64 numbers plus null flags, Text keeps a TextBlocks reference plus a length
 * (-1 for NULL), Lob keeps only a byte size (-1 for NULL), and Value keeps the QVariant. When a
 * value does not fit its column's compact form, keepValues turns the whole column into a Value
 * column, and it stays one until setColumns runs again. insert and remove keep every vector of a
 * column at m_rows entries.
 */
#include "data/URowCache.h"

#include "platform/dac/UniQuery.h"

#include <cstring>
#include <limits>

namespace {

// Size of a fresh block in UTF-16 units; a text longer than this gets a block of exactly its own
// length.
constexpr size_t kTextBlock = 64 * 1024; // characters

// Whether a value is a whole number a 64-bit integer holds as it is: an
// unsigned one past its range, digits that do not parse back the same (an
// ODBC driver gives text) or a fraction SQLite keeps in an integer column
// would come back as another number, and a key would find another row.
bool isExactInteger(const QVariant &value)
{
    switch (value.typeId()) {
    // Only values up to 2^63-1 pass; a larger one returns false, so the caller switches the column
    // to keeping QVariants rather than squeezing it into a qint64.
    case QMetaType::ULongLong: return value.toULongLong() <= quint64(std::numeric_limits<qint64>::max());
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Bool: return true;
    // Text counts only when it round-trips: "42" and "-5" pass, while "042", "+42" or " 42" fail
    // because QString::number gives back "42" or "-5".
    case QMetaType::QString: {
        bool ok = false;
        const qint64 n = value.toString().toLongLong(&ok);
        return ok && QString::number(n) == value.toString();
    }
    default: return false;
    }
}

} // namespace

// NULL gives 0, bytes their count, text its UTF-8 length ("é" gives 2), and any other type the
// size of its toByteArray form.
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

// Returns a reference with the block index in the high 32 bits and the offset in the low 32 bits,
// e.g. offset 100 in the second block is (1 << 32) | 100. Blocks are heap arrays held by
// unique_ptr, so growing the vector never moves stored text.
qint64 TRowCache::TextBlocks::add(const QString &text)
{
    const size_t n = size_t(text.size());
    // When the text does not fit, the rest of the current block is left unused and a new block is
    // opened.
    if (blocks.empty() || capacity - used < n) {
        capacity = std::max(n, kTextBlock);
        blocks.push_back(std::make_unique<char16_t[]>(capacity));
        used = 0;
    }
    std::memcpy(blocks.back().get() + used, text.utf16(), n * sizeof(char16_t));
    const qint64 ref = (qint64(blocks.size() - 1) << 32) | qint64(used);
    used += n;
    return ref;
}

// Decodes a reference made by add; the length comes from the column's lengths vector, not from the
// block.
QString TRowCache::TextBlocks::at(qint64 ref, int length) const
{
    const char16_t *block = blocks.at(size_t(ref >> 32)).get();
    return QString(reinterpret_cast<const QChar *>(block + (ref & 0xffffffff)), length);
}

// Drops all rows as well as the old columns. The blob test comes first, so a type that several
// tests accept takes the earliest kind in this chain.
void TRowCache::setColumns(const QList<TFieldType> &types)
{
    m_columns.clear();
    m_rows = 0;
    for (TFieldType t : types) {
        Column c;
        c.type = t;
        c.kind = IsBlobFieldType(t) ? TColumnKind::Lob
            : IsIntegerFieldType(t) ? TColumnKind::Integer
            : IsStringFieldType(t)  ? TColumnKind::Text
                                    : TColumnKind::Value;
        m_columns.push_back(std::move(c));
    }
}

void TRowCache::clear()
{
    setColumns({});
}

// Must run before the kind changes, because valueOf reads each row through the old layout. The row
// count comes from lengths for Text and from nulls for Integer, the vectors each kind always
// keeps.
void TRowCache::keepValues(Column &c)
{
    const size_t rows = c.kind == TColumnKind::Text ? c.lengths.size() : c.nulls.size();
    std::vector<QVariant> values(rows);
    for (size_t r = 0; r < rows; ++r)
        values[r] = valueOf(c, r);
    c.values = std::move(values);
    c.kind = TColumnKind::Value;
    c.numbers = {};
    c.nulls = {};
    c.lengths = {};
    c.text = TextBlocks();
}

// Integer-typed text is turned into quint64 first. "42" becomes 42 and is stored compactly, while
// "18446744073709551615" becomes a quint64 that isExactInteger rejects, so the column turns into a
// Value column that keeps it exactly.
void TRowCache::store(Column &c, size_t row, const QVariant &given)
{
    QVariant value = given;
    if (IsIntegerFieldType(c.type) && value.typeId() == QMetaType::QString) {
        // Whole numbers given as text (ODBC), past 2^63 as well (MySQL's unsigned BIGINT).
        bool ok = false;
        const quint64 n = value.toString().toULongLong(&ok);
        if (ok && QString::number(n) == value.toString())
            value = QVariant(n);
    }
    // A non-null, non-text value in a Text column, such as an int, converts the column before the
    // switch below, so the value lands in the new Value layout.
    if (c.kind == TColumnKind::Text && !value.isNull() && value.typeId() != QMetaType::QString)
        keepValues(c);
    if (c.kind == TColumnKind::Integer && !value.isNull() && !isExactInteger(value))
        keepValues(c);
    switch (c.kind) {
    case TColumnKind::Value: c.values[row] = value; break;
    case TColumnKind::Integer:
        c.nulls[row] = value.isNull();
        c.numbers[row] = value.isNull() ? 0 : value.toLongLong();
        break;
    case TColumnKind::Text:
        if (value.isNull()) {
            c.lengths[row] = -1;
        } else {
            const QString text = value.toString();
            c.numbers[row] = c.text.add(text);
            c.lengths[row] = qint32(text.size());
        }
        break;
    // A 3-byte QByteArray stores 3; NULL stores -1, which isNull and lobSize read back.
    case TColumnKind::Lob: c.numbers[row] = value.isNull() ? -1 : LobValueSize(value); break;
    }
}

// Grows every column by one NULL row through insert, then fills it from the fields. fields must
// have at least columnCount entries.
void TRowCache::append(const TUniFields &fields)
{
    insert(m_rows, {});
    const size_t row = size_t(m_rows - 1);
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const TUniField &f = fields[int(i)];
        Column &c = m_columns[i];
        // For large objects only the driver's size is taken, so their data is never read here.
        if (c.kind == TColumnKind::Lob)
            c.numbers[row] = f.IsNull() ? -1 : f.DataSize(); // the value itself is not kept
        else
            store(c, row, f.Value());
    }
}

// Each column first gets a NULL entry in every vector its kind uses, so keepValues, called from
// store, sees consistent sizes. values may be shorter than the column count, and the missing
// columns stay NULL.
void TRowCache::insert(int row, const QVariantList &values)
{
    for (size_t i = 0; i < m_columns.size(); ++i) {
        Column &c = m_columns[i];
        switch (c.kind) {
        case TColumnKind::Value: c.values.insert(c.values.begin() + row, QVariant()); break;
        case TColumnKind::Integer:
            c.numbers.insert(c.numbers.begin() + row, 0);
            c.nulls.insert(c.nulls.begin() + row, true);
            break;
        case TColumnKind::Text:
            c.numbers.insert(c.numbers.begin() + row, 0);
            c.lengths.insert(c.lengths.begin() + row, -1);
            break;
        case TColumnKind::Lob: c.numbers.insert(c.numbers.begin() + row, -1); break;
        }
        if (qsizetype(i) < values.size())
            store(c, size_t(row), values.at(qsizetype(i)));
    }
    ++m_rows;
}

// Every compact kind keeps numbers. Text characters of the removed row stay in their block and are
// not reclaimed.
void TRowCache::remove(int row)
{
    for (Column &c : m_columns) {
        if (c.kind == TColumnKind::Value)
            c.values.erase(c.values.begin() + row);
        else
            c.numbers.erase(c.numbers.begin() + row);
        if (c.kind == TColumnKind::Integer)
            c.nulls.erase(c.nulls.begin() + row);
        if (c.kind == TColumnKind::Text)
            c.lengths.erase(c.lengths.begin() + row);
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
    case TColumnKind::Text: return c.lengths.at(size_t(row)) < 0;
    case TColumnKind::Lob: return c.numbers.at(size_t(row)) < 0;
    }
    // Reached only for a kind outside the four handled above.
    return true;
}

QVariant TRowCache::valueOf(const Column &c, size_t row) const
{
    switch (c.kind) {
    case TColumnKind::Value: return c.values.at(row);
    case TColumnKind::Integer: return c.nulls.at(row) ? QVariant() : QVariant(c.numbers.at(row));
    case TColumnKind::Text:
        return c.lengths.at(row) < 0 ? QVariant() : QVariant(c.text.at(c.numbers.at(row), c.lengths.at(row)));
    case TColumnKind::Lob: return c.numbers.at(row) < 0 ? QVariant() : QVariant(c.numbers.at(row));
    }
    return QVariant();
}

QVariant TRowCache::value(int row, int column) const
{
    return valueOf(m_columns.at(size_t(column)), size_t(row));
}

qint64 TRowCache::lobSize(int row, int column) const
{
    const Column &c = m_columns.at(size_t(column));
    if (c.kind != TColumnKind::Lob)
        return -1;
    // A NULL value, stored as -1, is reported as 0; -1 is returned only for columns that are not
    // Lob.
    return std::max<qint64>(0, c.numbers.at(size_t(row)));
}
