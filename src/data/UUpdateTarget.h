#pragma once
// The table behind an editable result: which result column is which table
// column, which columns find a row again (primary key, a single-column
// unique index on a NOT NULL column, or SQLite's rowid), and the UPDATE,
// INSERT, DELETE and read-back statements built from them. Every name is
// quoted by the connection's dialect and every value is bound.
#include "data/USelectSource.h"
#include "platform/dac/DacFieldTypes.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

class TDBHelper;
class TUniConnection;
class TUniFields;
class TUniQuery;

class TUpdateTarget {
public:
    enum class TKeyKind { None, PrimaryKey, UniqueIndex, RowId };

    TUpdateTarget();
    ~TUpdateTarget();
    TUpdateTarget(TUpdateTarget &&) noexcept;
    TUpdateTarget &operator=(TUpdateTarget &&) noexcept;

    // Finds the table and its key for a simple select. False when the result
    // cannot be written (ReadOnlyReason says why); the caller then opens the
    // text unchanged, read-only.
    bool Resolve(TUniConnection *connection, const TSelectSource &source);
    // Key columns the select does not list: appended to its select list.
    QStringList HiddenColumns() const { return m_hiddenExpressions; }
    // The result names the key columns come under (shown or hidden).
    QStringList KeyOutputNames() const { return m_keyOutputNames; }
    // Matches the opened result's fields to table columns by position;
    // false (read-only) when they do not line up.
    bool MapFields(const TUniFields &fields);

    bool CanModify() const { return m_canModify; }
    QString ReadOnlyReason() const { return m_reason; }
    TKeyKind KeyKind() const { return m_keyKind; }
    // The table column of a result field; empty for an expression.
    QString BaseColumn(int field) const { return m_fieldColumns.value(field); }
    // Result fields that hold the key, in key order.
    QList<int> KeyFields() const { return m_keyFields; }

    // One changed field: its index and new value (bytes for a large object
    // loaded from a file, text or a typed value otherwise).
    struct TChange {
        int field;
        QVariant value;
    };
    // Raises EDatabaseError with the server's message; also when no row or
    // more than one row would be changed.
    void Update(const QVariantList &key, const QList<TChange> &changes);
    void Delete(const QVariantList &key);
    // Inserts and gives the new row's key (empty when it cannot be told).
    QVariantList Insert(const QList<TChange> &changes);
    // Current values of the given fields of the row with that key (a missing row raises).
    QVariantList ReadFields(const QVariantList &key, const QList<int> &fields);
    // The first bytes (characters of text) of a large object; false when
    // the dialect has no way to cut a value on the server.
    bool ReadHead(const QVariantList &key, int field, int length, QVariant *head);
    // The first length bytes (all when length < 0) of a binary value, read
    // in place where the database hands out a stored value in pieces (SQLite's
    // incremental BLOB I/O): neither a head nor the whole value is copied
    // more than once. False when that way is not open (another database, a
    // table without rowid, a value stored as text or a number).
    bool ReadStoredBytes(const QVariantList &key, int field, qint64 length, QByteArray *bytes);

private:
    bool fail(const QString &reason);
    bool readTableName(const TSelectSource &source);
    // Whether the database reads no result column from another table than
    // the one found (true where it cannot tell).
    bool readByTheDatabaseFromItOnly() const;
    void readColumns();
    void chooseKey();
    QString quote(const QString &name) const;
    QString qualified() const;
    QString keyColumnSql(int i) const;
    QString whereKey(const QVariantList &key) const;
    void bind(TUniQuery &q, const QString &name, int field, const QVariant &value) const;
    // Binds the key values to the :k0, :k1 ... parameters whereKey writes.
    void bindKey(TUniQuery &q, const QVariantList &key) const;
    int runGuarded(TUniQuery &q);
    bool rowExists(const QVariantList &key);

    TUniConnection *m_connection = nullptr;
    std::unique_ptr<TDBHelper> m_helper;
    TSelectSource m_source;
    QString m_schema;
    QString m_table;
    bool m_hasRowId = false;
    QString m_rowIdName;      // a name of the rowid no column hides; empty when none
    QStringList m_columns;    // table columns in order
    QStringList m_notNull;    // columns declared NOT NULL
    QStringList m_keyColumns; // the key (a rowid name for TKeyKind::RowId)
    TKeyKind m_keyKind = TKeyKind::None;
    QStringList m_hiddenExpressions;
    QStringList m_hiddenColumns;
    QStringList m_keyOutputNames;
    QStringList m_fieldColumns; // per result field
    QList<TFieldType> m_fieldTypes;
    QList<int> m_keyFields;
    bool m_canModify = false;
    QString m_reason;
};
