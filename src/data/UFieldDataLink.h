#pragma once
// One field of the current record of a data source, as a view sees it: its
// value (read whole on demand for a large object), null-ness, type, whether
// the view may change it, and the edit sequence (Edit, set a value, the
// data set's Post or Cancel). dataChanged tells the view to show the value
// again (another record, a cancelled edit); updateData asks it to write
// what it still holds before the record is posted.
#include "data/UDataSource.h"
#include "platform/dac/DacFieldTypes.h"

#include <QByteArray>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

class TDataSet;
class TDataSource;
struct TDataField;

class TFieldDataLink : public QObject {
    Q_OBJECT
public:
    explicit TFieldDataLink(QObject *parent = nullptr);
    ~TFieldDataLink() override;

    TDataSource *DataSource() const { return m_dataSource; }
    void SetDataSource(TDataSource *source);
    QString FieldName() const { return m_fieldName; }
    void SetFieldName(const QString &name);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly);

    TDataSet *DataSet() const;
    bool Active() const;
    // The field's index in the data set, -1 when there is none.
    int FieldIndex() const;
    // Raises EDatabaseError when the link has no field.
    const TDataField &Field() const;
    TFieldType DataType() const;
    int Size() const;

    bool IsNull() const;
    QVariant Value() const;
    // Binary values as stored, text as UTF-8.
    QByteArray AsBytes() const;
    QString AsText() const;
    // The first bytes of the value, without reading the rest where possible.
    QByteArray Head(int bytes) const;
    qint64 DataSize() const;

    // The view may change the field: not read-only, and the data set can write it.
    bool CanModify() const;
    // The data set is editing the record and this link may change the field.
    bool Editing() const;
    // Puts the data set into edit state when the link may change the field;
    // gives Editing afterwards.
    bool Edit();
    // The value set through this link since the record was last shown.
    bool Modified() const { return m_modified; }
    void SetModified() { m_modified = true; }
    // New value (edits the record first); raises when the link may not change it.
    void SetValue(const QVariant &value);
    void SetBytes(const QByteArray &bytes) { SetValue(bytes); }
    void SetText(const QString &text) { SetValue(text); }
    // Asks the view to write its pending edit into the field (before a post).
    void UpdateRecord();

signals:
    void dataChanged();
    void editingChanged(bool editing);
    void activeChanged(bool active);
    void updateData();

private:
    void attach();
    void onStateChanged();
    void onRecordMoved();
    void onFieldChanged(int field);

    QPointer<TDataSource> m_dataSource;
    QString m_fieldName;
    bool m_readOnly = false;
    bool m_modified = false;
    bool m_editing = false;
    bool m_active = false;
    bool m_inUpdate = false;
    QList<QMetaObject::Connection> m_connections;
};
