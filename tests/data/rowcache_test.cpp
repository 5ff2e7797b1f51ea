// The row cache keeps values as the driver gave them (text, numbers, NULL),
// and of a large object only its size.
#include "data/URowCache.h"
#include "platform/dac/UniQuery.h"

#include <gtest/gtest.h>

namespace {

// Four columns in a fixed order (integer id, string name, blob data, float price), so column
// indexes in the cache match field indexes. row() sets all four before each append, so every
// appended row is whole and no value is left over from the row before.
struct Fields {
    TUniFields fields;
    Fields()
    {
        fields.add(QStringLiteral("id"), ftInteger);
        fields.add(QStringLiteral("name"), ftString);
        fields.add(QStringLiteral("data"), ftBlob);
        fields.add(QStringLiteral("price"), ftFloat);
    }
    void row(const QVariant &id, const QVariant &name, const QVariant &data, const QVariant &price)
    {
        fields[0].setValue(id);
        fields[1].setValue(name);
        fields[2].setValue(data);
        fields[3].setValue(price);
    }
};

// The cache gets one column type per field, in field order. Its kinds (Text for column 1,
// large-object size only for the blob) follow these types, not the values later appended.
TRowCache cacheFor(const TUniFields &f)
{
    TRowCache cache;
    QList<TFieldType> types;
    for (int i = 0; i < f.Count(); ++i)
        types << f[i].DataType();
    cache.setColumns(types);
    return cache;
}

TEST(RowCache, KeepsValuesAndOnlyTheSizeOfLargeObjects)
{
    Fields f;
    TRowCache cache = cacheFor(f.fields);
    EXPECT_EQ(cache.kind(1), TRowCache::TColumnKind::Text);
    const QString longText(100000, QChar(u'\u00e9')); // longer than a text block
    // Row 0 has normal values; row 1 is all NULL; row 2 has a long text and an empty, non-NULL
    // blob; row 3 has an empty string and a blob column given text.
    f.row(1, QStringLiteral("one"), QByteArray(5000, 'x'), 1.5);
    cache.append(f.fields);
    f.row(QVariant(), QVariant(), QVariant(), QVariant());
    cache.append(f.fields);
    f.row(3, longText, QByteArray("", 0), 2.5);
    cache.append(f.fields);
    f.row(4, QString(""), QStringLiteral("caf\u00e9"), 0.0);
    cache.append(f.fields);
    ASSERT_EQ(cache.rowCount(), 4);
    EXPECT_EQ(cache.value(0, 0).toLongLong(), 1);
    EXPECT_EQ(cache.value(0, 1).toString(), QStringLiteral("one"));
    // For a blob column, value() gives the stored size (5000) instead of the bytes, and lobSize()
    // reports the same number.
    EXPECT_EQ(cache.value(0, 2).toLongLong(), 5000);
    EXPECT_EQ(cache.lobSize(0, 2), 5000);
    EXPECT_EQ(cache.value(0, 3).toDouble(), 1.5);
    for (int c = 0; c < 4; ++c)
        EXPECT_TRUE(cache.isNull(1, c)) << c;
    EXPECT_EQ(cache.value(2, 1).toString(), longText);
    EXPECT_FALSE(cache.isNull(2, 2)); // empty, not NULL
    EXPECT_EQ(cache.lobSize(2, 2), 0);
    EXPECT_FALSE(cache.isNull(3, 1));
    EXPECT_TRUE(cache.value(3, 1).toString().isEmpty());
    // "café" is stored as UTF-8, where é takes two bytes, so the size is 5 rather than 4. On the
    // text column, lobSize() gives -1 because it is not a large object.
    EXPECT_EQ(cache.lobSize(3, 2), 5); // text as UTF-8 bytes
    EXPECT_EQ(cache.lobSize(3, 1), -1);

    // Rows before this step are [one, NULL, long, empty]. insert(1) gives [one, new, NULL, long,
    // empty], and remove(2) drops the NULL row, leaving four rows with longText at index 2.
    cache.insert(1, {7, QStringLiteral("new"), QByteArray(3, 'y'), 9.0});
    cache.set(0, 1, QStringLiteral("uno"));
    cache.remove(2);
    ASSERT_EQ(cache.rowCount(), 4);
    EXPECT_EQ(cache.value(0, 1).toString(), QStringLiteral("uno"));
    EXPECT_EQ(cache.value(1, 1).toString(), QStringLiteral("new"));
    EXPECT_EQ(cache.lobSize(1, 2), 3);
    EXPECT_EQ(cache.value(2, 1).toString(), longText);
}

// A text column keeps an int as an int and a byte array as bytes. QVariant equality also compares
// the type, so a conversion to text would fail these checks.
TEST(RowCache, ATextColumnHoldingOtherValuesKeepsThemAsTheyCame)
{
    // SQLite keeps any value in any column.
    Fields f;
    TRowCache cache = cacheFor(f.fields);
    f.row(1, QStringLiteral("text"), QVariant(), QVariant());
    cache.append(f.fields);
    f.row(2, 42, QVariant(), QVariant());
    cache.append(f.fields);
    f.row(3, QByteArray("\x00\xff", 2), QVariant(), QVariant());
    cache.append(f.fields);
    EXPECT_EQ(cache.value(0, 1), QVariant(QStringLiteral("text")));
    EXPECT_EQ(cache.value(1, 1), QVariant(42));
    EXPECT_EQ(cache.value(2, 1), QVariant(QByteArray("\x00\xff", 2)));
}

}
