#pragma once
// The fetched rows of a result, kept column by column so a million rows stay
// small: whole numbers as 64-bit values, text packed into shared blocks,
// large objects as their byte size only (a grid draws their picture from
// null-ness and type), anything else as the driver's value.
#include "platform/dac/DacFieldTypes.h"

#include <QVariant>
#include <QVariantList>
#include <memory>
#include <vector>

class TUniFields;

class TRowCache {
public:
    enum class TColumnKind { Value, Integer, Text, Lob };

    void setColumns(const QList<TFieldType> &types);
    void clear();
    int rowCount() const { return m_rows; }
    int columnCount() const { return int(m_columns.size()); }
    TColumnKind kind(int column) const { return m_columns.at(size_t(column)).kind; }

    // Appends the current row of the fields (the first columnCount of them).
    void append(const TUniFields &fields);
    // Inserts a row of values (a large object given as its bytes or text).
    void insert(int row, const QVariantList &values);
    void remove(int row);
    void set(int row, int column, const QVariant &value);

    bool isNull(int row, int column) const;
    // The value; for a large object its byte size (qint64), or NULL.
    QVariant value(int row, int column) const;
    // Byte size of a large object's value (0 for NULL); -1 for other columns.
    qint64 lobSize(int row, int column) const;

private:
    // Text of many rows in blocks; a row's text is never moved once stored.
    struct TextBlocks {
        std::vector<std::unique_ptr<char16_t[]>> blocks;
        size_t used = 0;     // characters used in the last block
        size_t capacity = 0; // of the last block
        qint64 add(const QString &text);
        QString at(qint64 ref, int length) const;
    };
    struct Column {
        TColumnKind kind = TColumnKind::Value;
        TFieldType type = ftUnknown;
        std::vector<QVariant> values; // Value
        std::vector<qint64> numbers;  // Integer value, Lob size (-1 = NULL), Text position
        std::vector<bool> nulls;      // Integer
        std::vector<qint32> lengths;  // Text length (-1 = NULL)
        TextBlocks text;
    };
    void store(Column &c, size_t row, const QVariant &value);
    // A text column that meets a value of another type, or an integer column
    // one that is not an exact 64-bit integer, keeps values as they come.
    void keepValues(Column &c);
    QVariant valueOf(const Column &c, size_t row) const;
    std::vector<Column> m_columns;
    int m_rows = 0;
};

// The byte size a large object's value has as stored (text as UTF-8).
qint64 LobValueSize(const QVariant &value);
