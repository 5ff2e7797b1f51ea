#pragma once
// Catalog reads of the data-access layer: a metadata kind and named
// restrictions give rows with fixed column names. Names are always bound as
// parameters or passed to catalog functions, never pasted into SQL text.
//
// Kinds and their columns:
//   "Tables":         TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE
//                     (restrictions TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME,
//                     TABLE_TYPE: "TABLE", "VIEW"; "BASE TABLE" = "TABLE")
//   "Columns":        TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME,
//                     POSITION, DATA_TYPE, DATA_LENGTH, DATA_PRECISION,
//                     DATA_SCALE, NULLABLE ("1"/"0"), DEFAULT_VALUE
//   "Indexes":        TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, INDEX_NAME, UNIQUE (Boolean)
//   "IndexColumns":   TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, INDEX_NAME,
//                     COLUMN_NAME, COLUMN_POSITION, SORT_ORDER
//   "SpecialColumns": TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME,
//                     COLUMN_POSITION (the primary-key columns)
// A schema or table restriction in double quotes is taken exactly (quotes
// removed); an empty restriction does not filter.
#include "platform/dac/UniQuery.h"

#include <QList>
#include <QVariantList>

class TUniMetaData : public TObject {
public:
    explicit TUniMetaData(TUniConnection *connection = nullptr);
    ~TUniMetaData() override;

    TUniConnection *Connection() const { return m_connection; }
    void SetConnection(TUniConnection *connection) { m_connection = connection; }
    QString MetaDataKind() const { return m_kind; }
    void SetMetaDataKind(const QString &kind) { m_kind = kind; }
    TSpecificOptions &Restrictions() { return m_restrictions; }

    // Reads the rows (raises EDatabaseError on failure, or for an unknown kind).
    void Open();
    void Close();
    bool Active() const { return m_active; }
    bool Eof() const { return m_row >= m_rows.size(); }
    void Next();
    int RecordCount() const { return int(m_rows.size()); }
    TUniFields &Fields() { return m_fields; }
    TUniField &FieldByName(const QString &name) const { return m_fields.FieldByName(name); }

    // Rows are filled by the per-provider readers.
    void addColumns(const QStringList &names);
    void addRow(const QVariantList &values);

private:
    void showRow();
    TUniConnection *m_connection = nullptr;
    QString m_kind;
    TSpecificOptions m_restrictions;
    TUniFields m_fields;
    QList<QVariantList> m_rows;
    qsizetype m_row = 0;
    bool m_active = false;
};
