/*
 * Binds one named field of a data source's current record to an editor. attach rewires the signal
 * connections whenever the source, its data set or either object's lifetime changes, and turns
 * data-set signals into the link's dataChanged, activeChanged and editingChanged. Reads go through
 * FieldIndex; writes go through Edit and SetValue, and before a post UpdateRecord asks the editor,
 * via updateData, to hand on what it holds. m_active and m_editing keep the last announced state,
 * so each change is signalled once.
 */
#include "data/UFieldDataLink.h"

#include "data/UDataSet.h"
#include "data/UDataSource.h"
#include "platform/Exceptions.h"

TFieldDataLink::TFieldDataLink(QObject *parent) : QObject(parent) {}

TFieldDataLink::~TFieldDataLink()
{
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
}

// Setting the same source again does nothing; any other source, null included, goes through
// attach.
void TFieldDataLink::SetDataSource(TDataSource *source)
{
    if (m_dataSource == source)
        return;
    m_dataSource = source;
    attach();
}

// A new field name drops the modified mark, which belonged to the old field, and has the editor
// show the new value.
void TFieldDataLink::SetFieldName(const QString &name)
{
    if (m_fieldName == name)
        return;
    m_fieldName = name;
    m_modified = false;
    emit dataChanged();
}

// CanModify depends on this flag, so the editing state is worked out again and announced if it
// changed.
void TFieldDataLink::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    onStateChanged();
}

void TFieldDataLink::attach()
{
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    if (m_dataSource) {
        m_connections << connect(m_dataSource, &TDataSource::dataSetChanged, this, &TFieldDataLink::attach);
        // The source going away is handled like setting a null source.
        m_connections << connect(m_dataSource, &QObject::destroyed, this, [this] {
            m_dataSource = nullptr;
            attach();
        });
    }
    if (TDataSet *ds = DataSet()) {
        m_connections << connect(ds, &TDataSet::stateChanged, this, &TFieldDataLink::onStateChanged);
        m_connections << connect(ds, &TDataSet::currentChanged, this, &TFieldDataLink::onRecordMoved);
        m_connections << connect(ds, &TDataSet::opened, this, &TFieldDataLink::onRecordMoved);
        m_connections << connect(ds, &TDataSet::closed, this, &TFieldDataLink::onRecordMoved);
        m_connections << connect(ds, &TDataSet::fieldChanged, this, &TFieldDataLink::onFieldChanged);
        // A post can bring values the database made (defaults, keys).
        m_connections << connect(ds, &TDataSet::rowChanged, this, [this](int row) {
            if (DataSet() && row == DataSet()->CurrentRow())
                emit dataChanged();
        });
        m_connections << connect(ds, &TDataSet::aboutToPost, this, &TFieldDataLink::UpdateRecord);
        // Queued, so the rewiring runs after the data set has been destroyed rather than during
        // its destruction.
        m_connections << connect(ds, &QObject::destroyed, this, &TFieldDataLink::attach, Qt::QueuedConnection);
    }
    // The editor is always told to redisplay, while onStateChanged announces only states that
    // changed.
    m_modified = false;
    onStateChanged();
    emit dataChanged();
}

TDataSet *TFieldDataLink::DataSet() const
{
    return m_dataSource ? m_dataSource->DataSet() : nullptr;
}

bool TFieldDataLink::Active() const
{
    const TDataSet *ds = DataSet();
    return ds && ds->Active();
}

int TFieldDataLink::FieldIndex() const
{
    const TDataSet *ds = DataSet();
    // -1 when there is no data set, it is inactive or no name is set; otherwise whatever FindField
    // gives.
    return ds && ds->Active() && !m_fieldName.isEmpty() ? ds->FindField(m_fieldName) : -1;
}

const TDataField &TFieldDataLink::Field() const
{
    const int i = FieldIndex();
    // An inactive data set raises too; only an empty name gets the "No field is linked" message.
    if (i < 0)
        throw EDatabaseError(m_fieldName.isEmpty() ? QStringLiteral("No field is linked")
                                                   : QStringLiteral("Field '%1' not found").arg(m_fieldName));
    return DataSet()->Field(i);
}

TFieldType TFieldDataLink::DataType() const
{
    return FieldIndex() < 0 ? ftUnknown : Field().type;
}

int TFieldDataLink::Size() const
{
    return FieldIndex() < 0 ? 0 : Field().size;
}

bool TFieldDataLink::IsNull() const
{
    const int i = FieldIndex();
    return i < 0 || DataSet()->IsNull(i);
}

QVariant TFieldDataLink::Value() const
{
    // Called for its check alone, so it raises before the data set is given an index of -1.
    Field();
    return DataSet()->Value(FieldIndex());
}

QByteArray TFieldDataLink::AsBytes() const
{
    return FieldValueBytes(Value());
}

QString TFieldDataLink::AsText() const
{
    const QVariant v = Value();
    // Bytes are read as UTF-8 text, as FieldValueBytes writes text.
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

QByteArray TFieldDataLink::Head(int bytes) const
{
    Field();
    return DataSet()->ValueHead(FieldIndex(), bytes);
}

qint64 TFieldDataLink::DataSize() const
{
    const int i = FieldIndex();
    return i < 0 ? 0 : DataSet()->DataSize(i);
}

bool TFieldDataLink::CanModify() const
{
    const int i = FieldIndex();
    return !m_readOnly && i >= 0 && !DataSet()->FieldReadOnly(i);
}

bool TFieldDataLink::Editing() const
{
    const TDataSet *ds = DataSet();
    return ds && CanModify() && (ds->State() == TDataSetState::dsEdit || ds->State() == TDataSetState::dsInsert);
}

bool TFieldDataLink::Edit()
{
    // A data set already in edit or insert state is left as it is; the result says whether editing
    // now holds.
    if (!Editing() && CanModify())
        DataSet()->Edit();
    return Editing();
}

void TFieldDataLink::SetValue(const QVariant &value)
{
    if (!Edit())
        throw EDatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(m_fieldName));
    // The mark is set before the write, so it stays set even if the data set's SetValue raises.
    m_modified = true;
    DataSet()->SetValue(FieldIndex(), value);
}

void TFieldDataLink::UpdateRecord()
{
    // m_inUpdate keeps a nested aboutToPost from asking the editor again; the flag is cleared on
    // the normal and the throwing path.
    if (m_inUpdate || !Editing())
        return;
    m_inUpdate = true;
    try {
        emit updateData();
    } catch (...) {
        m_inUpdate = false;
        throw;
    }
    m_inUpdate = false;
}

void TFieldDataLink::onStateChanged()
{
    const bool active = Active();
    if (active != m_active) {
        m_active = active;
        emit activeChanged(active);
    }
    const bool editing = Editing();
    if (editing != m_editing) {
        m_editing = editing;
        // Leaving edit state, by post, cancel or otherwise, drops the modified mark.
        if (!editing)
            m_modified = false;
        emit editingChanged(editing);
    }
}

void TFieldDataLink::onRecordMoved()
{
    m_modified = false;
    onStateChanged();
    emit dataChanged();
}

void TFieldDataLink::onFieldChanged(int field)
{
    // A negative index stands for every field, so it redisplays too.
    if (field < 0 || field == FieldIndex())
        emit dataChanged();
}
