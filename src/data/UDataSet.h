#pragma once
// A record cursor over a query of the data-access layer: rows are fetched
// forward in pages into a compact cache, a current record moves over them,
// and the current record can be edited, inserted or deleted when the result
// comes from one table with a key (see TUpdateTarget). Large objects are
// cached as null-ness and size only; their value is read when asked for.
// Everything that changes is announced by a signal.
#include "data/URowCache.h"
#include "data/UUpdateTarget.h"
#include "platform/dac/DacFieldTypes.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>

class TUniConnection;
class TUniQuery;

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

// One result column as the query described it.
struct TDataField {
    QString name;
    TFieldType type = ftUnknown;
    int size = 0;
    bool required = false;
    int nativeType = 0;
    QString nativeTypeName;
    bool isBlob() const { return IsBlobFieldType(type); }
};

// A field value as bytes: binary as is, text as UTF-8, null as empty.
QByteArray FieldValueBytes(const QVariant &value);

class TDataSet : public QObject {
    Q_OBJECT
public:
    explicit TDataSet(QObject *parent = nullptr);
    ~TDataSet() override;

    TUniConnection *Connection() const { return m_connection; }
    void SetConnection(TUniConnection *connection);
    QString SQLText() const { return m_sql; }
    void SetSQL(const QString &sql);
    // Rows read per fetch (at least 1).
    int PageSize() const { return m_pageSize; }
    void SetPageSize(int rows) { m_pageSize = std::max(1, rows); }

    // Runs the text. A statement that returns rows leaves the data set in
    // browse state on its first row, with the first page fetched; any other
    // leaves it inactive (IsQuery false). Raises EDatabaseError.
    void Open();
    void Close();
    // Runs the text again (posting a pending edit first) and goes back to
    // the same record number where the result still has it.
    void Refresh();
    bool Active() const { return m_state != TDataSetState::dsInactive; }
    bool IsQuery() const { return m_isQuery; }
    TDataSetState State() const { return m_state; }

    int FieldCount() const { return int(m_fields.size()) - m_hiddenCount; }
    const TDataField &Field(int index) const { return m_fields.at(index); }
    int FindField(const QString &name) const;
    // Raises EDatabaseError "Field 'x' not found".
    int FieldByName(const QString &name) const;
    // True when the result can be written: one table, a key found.
    bool CanModify() const { return m_target.CanModify(); }
    QString ReadOnlyReason() const { return m_target.ReadOnlyReason(); }
    // A field that cannot be written (an expression, or the result is read-only).
    bool FieldReadOnly(int field) const;

    // Rows fetched so far (inserted rows included).
    int RecordCount() const { return m_cache.rowCount(); }
    bool AllFetched() const { return m_allFetched; }
    // Fetches up to count rows more (a page when count <= 0); gives the number fetched.
    int FetchMore(int count = 0);
    // Fetches up to count rows more, stopping early (after a page) once the
    // milliseconds have passed; the rows are announced once.
    int FetchFor(int count, int milliseconds);
    void FetchAll();
    // Rows taken from the query since it opened.
    qint64 RowsRead() const { return m_rowsRead; }

    bool IsEmpty() const { return m_cache.rowCount() == 0; }
    // 0-based current row, -1 when there is none.
    int CurrentRow() const { return m_current; }
    // 1-based record number, 0 when empty.
    int RecNo() const { return m_current + 1; }
    void SetRecNo(int recNo);
    bool Bof() const { return m_bof; }
    bool Eof() const { return m_eof; }
    // Moving posts a pending edit first (a failed post raises and stays put).
    void First();
    void Last();
    void Next();
    void Prior();
    void MoveBy(int distance);

    // Values of the current record (the edit buffer while editing). A large
    // object's value is read from the database when first asked for.
    bool IsNull(int field) const;
    QVariant Value(int field);
    // Bytes of a large object's value (0 for NULL).
    qint64 DataSize(int field) const;
    // The value's first bytes (text as UTF-8), read without the rest where
    // the database can cut it: enough to tell an image or a PDF.
    QByteArray ValueHead(int field, int bytes);
    // Lets go of the cursor kept for reading large values of a result without
    // a key (an open SQLite read keeps other programs from writing the file)
    // and of the last large value read; the field editor calls it on closing.
    void ReleaseReader();
    // What the cache holds for any row: the value, or for a large object its size.
    QVariant CachedValue(int row, int field) const;
    bool CachedIsNull(int row, int field) const;

    // Needs edit or insert state. A large object takes bytes or text.
    void SetValue(int field, const QVariant &value);
    // Text typed by the user, converted to the field's type (empty = NULL
    // for other than text fields; decimals, dates and times are checked and
    // kept as typed); EConvertError for text that does not fit.
    void SetText(int field, const QString &text);
    bool FieldModified(int field) const { return m_modified.value(field); }
    bool Modified() const { return m_modified.contains(true); }

    void Edit();
    void Insert();
    // Writes the edit buffer. On failure the database's message is raised and
    // the data set stays in its edit or insert state with the values kept.
    void Post();
    void Cancel();
    void Delete();
    // Before the record leaves its row: posts a pending edit; a new row
    // nothing was typed into goes again (Post stores it).
    void CheckBrowseMode();

signals:
    void stateChanged();
    void opened();
    void closed();
    // The current record moved to another row.
    void currentChanged(int row);
    // A value of the current record changed (edit buffer, post, cancel).
    void fieldChanged(int field);
    // Rows come and go between the about-to signal and the other one.
    void rowsAboutToBeInserted(int first, int last);
    void rowsInserted(int first, int last);
    void rowsAboutToBeRemoved(int first, int last);
    void rowsRemoved(int first, int last);
    void rowChanged(int row);
    // Post is about to write the buffer: links hand on their pending edits.
    void aboutToPost();
    // A post failed with this message (raised as well).
    void postFailed(const QString &message);

private:
    void requireActive() const;
    // CheckBrowseMode; true when it dropped a new row.
    bool leaveRow();
    void setState(TDataSetState state);
    void moveTo(int row);
    int fetchRows(int count, int milliseconds);
    void fetchTo(int row);
    void forgetLob();
    bool readsFromTable(int field) const;
    QVariant readKeyless(int field);
    bool readerOnCurrentKey() const;
    void fetchBeforeStatement();
    void startBuffer();
    QVariantList keyOf(int row) const;
    QVariant readLob(int field);
    void postRow();

    TUniConnection *m_connection = nullptr;
    QString m_sql;
    QString m_openedSql;
    int m_pageSize = 100;
    std::unique_ptr<TUniQuery> m_query;
    TUpdateTarget m_target;
    QList<TDataField> m_fields;
    int m_hiddenCount = 0;
    QList<int> m_wholeLobs; // large-object fields whose values the cache keeps (keys)
    TRowCache m_cache;
    bool m_isQuery = false;
    bool m_allFetched = true;
    qint64 m_rowsRead = 0;
    TDataSetState m_state = TDataSetState::dsInactive;
    int m_current = -1;
    bool m_bof = true;
    bool m_eof = true;
    // Edit buffer of the current record.
    QVariantList m_buffer;
    QList<bool> m_modified;
    // The large-object value last read for the current record.
    int m_lobRow = -1;
    int m_lobField = -1;
    QVariant m_lobValue;
    // The head of it last read (the view choice asks for a few bytes, more than once).
    int m_headRow = -1;
    int m_headField = -1;
    int m_headLength = 0;
    QByteArray m_head;
    // A result without a key: a second cursor over it, kept where it last
    // read, so stepping through the rows reads on instead of from the start.
    std::unique_ptr<TUniQuery> m_reader;
    int m_readerRow = -1;
};
