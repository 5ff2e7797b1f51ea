#include "data/UDataSet.h"

#include "platform/Exceptions.h"
#include "platform/dac/UniQuery.h"
#include "platform/dac/UniScript.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <limits>

namespace {

bool isFloatType(TFieldType t)
{
    switch (t) {
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
    case ftExtended:
    case ftSingle: return true;
    default: return false;
    }
}

// Text typed for a field of the given type as the value to store.
QVariant valueOfText(TFieldType type, const QString &text)
{
    if (IsStringFieldType(type) || IsTextBlobFieldType(type) || type == ftUnknown || type == ftGuid)
        return text;
    if (text.isEmpty())
        return QVariant();
    bool ok = true;
    QVariant value;
    if (IsIntegerFieldType(type)) {
        value = text.trimmed().toLongLong(&ok);
        if (!ok) // past 2^63: MySQL's unsigned BIGINT
            value = text.trimmed().toULongLong(&ok);
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    } else if (type == ftBCD || type == ftFMTBcd) {
        // Decimals keep every digit: checked as a number, stored as typed.
        value = text.trimmed();
        text.trimmed().toDouble(&ok);
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    } else if (isFloatType(type)) {
        value = text.trimmed().toDouble(&ok);
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    } else if (type == ftBoolean) {
        const QString t = text.trimmed().toLower();
        if (t == u"true" || t == u"1")
            value = true;
        else if (t == u"false" || t == u"0")
            value = false;
        else
            throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(text));
    } else if (IsDateTimeFieldType(type)) {
        // Checked here, stored as typed: the database reads the text itself,
        // microseconds and time zone included (a Qt value keeps milliseconds).
        value = text.trimmed();
        if (type == ftDate)
            ok = QDate::fromString(text.trimmed(), Qt::ISODate).isValid();
        else if (type == ftTime)
            ok = QTime::fromString(text.trimmed(), Qt::ISODateWithMs).isValid();
        else
            ok = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs).isValid();
        if (!ok)
            throw EConvertError(QString::fromLatin1(type == ftDate       ? "'%1' is not a valid date"
                                                        : type == ftTime ? "'%1' is not a valid time"
                                                                         : "'%1' is not a valid date and time")
                                    .arg(text));
    } else if (IsBytesFieldType(type) || IsBlobFieldType(type)) {
        value = text.toUtf8();
    } else {
        value = text;
    }
    return value;
}

} // namespace

TDataSet::TDataSet(QObject *parent) : QObject(parent) {}

TDataSet::~TDataSet() = default;

void TDataSet::SetConnection(TUniConnection *connection)
{
    Close();
    m_connection = connection;
}

void TDataSet::SetSQL(const QString &sql)
{
    Close();
    m_sql = sql;
}

void TDataSet::requireActive() const
{
    if (!Active())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void TDataSet::setState(TDataSetState state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged();
}

void TDataSet::Open()
{
    Close();
    if (!m_connection)
        throw EDatabaseError(QStringLiteral("No connection"));
    const TSelectSource source = ParseSelectSource(m_sql, SessionSqlRules(*m_connection));
    bool writable = false;
    try {
        writable = m_target.Resolve(m_connection, source);
    } catch (const Exception &) {
        writable = false; // the catalog could not tell: the rows are still shown, read-only
    }
    m_openedSql = writable ? source.withExtraColumns(m_sql, m_target.HiddenColumns()) : m_sql;
    m_query = std::make_unique<TUniQuery>(m_connection);
    m_query->SetUniDirectional(true);
    m_query->Options().LobSizesOnly = true; // the cache keeps sizes only
    m_query->Options().ExactTimes = true;
    if (writable)
        m_query->Options().WholeColumns = m_target.KeyOutputNames();
    m_query->SetSQL(m_openedSql);
    try {
        m_query->ExecuteText();
    } catch (const Exception &) {
        if (m_openedSql == m_sql)
            throw;
        // The key columns we added broke the text: show it as typed, read-only.
        m_target = TUpdateTarget();
        writable = false;
        m_openedSql = m_sql;
        m_query->SetSQL(m_sql);
        m_query->ExecuteText();
    }
    m_isQuery = m_query->IsQuery();
    if (!m_isQuery) {
        m_query.reset();
        return;
    }
    m_hiddenCount = writable ? int(m_target.HiddenColumns().size()) : 0;
    const TUniFields &fields = m_query->Fields();
    QList<TFieldType> types;
    for (int i = 0; i < fields.Count(); ++i) {
        const TUniField &f = fields[i];
        m_fields << TDataField{f.FieldName(), f.DataType(), f.Size(), f.Required(), f.NativeType(), f.NativeTypeName()};
        types << f.DataType();
    }
    if (writable && m_target.MapFields(fields)) {
        // A key of a large-object kind (SQLite's TEXT, PostgreSQL's text)
        // finds its row again: its values are kept, not only their sizes.
        for (int f : m_target.KeyFields())
            if (m_fields[f].isBlob()) {
                m_wholeLobs << f;
                types[f] = ftUnknown;
            }
    }
    m_cache.setColumns(types);
    m_allFetched = false;
    m_rowsRead = 0;
    FetchMore();
    m_state = TDataSetState::dsBrowse;
    m_current = m_cache.rowCount() > 0 ? 0 : -1;
    m_bof = true;
    m_eof = IsEmpty();
    emit opened();
    emit stateChanged();
    emit currentChanged(m_current);
}

void TDataSet::Close()
{
    if (m_state == TDataSetState::dsInactive && !m_query)
        return;
    m_query.reset();
    m_target = TUpdateTarget();
    m_fields.clear();
    m_hiddenCount = 0;
    m_wholeLobs.clear();
    m_cache.clear();
    m_isQuery = false;
    m_allFetched = true;
    m_current = -1;
    m_bof = m_eof = true;
    m_buffer.clear();
    m_modified.clear();
    forgetLob();
    m_reader.reset();
    m_readerRow = -1;
    const bool wasActive = m_state != TDataSetState::dsInactive;
    m_state = TDataSetState::dsInactive;
    if (wasActive) {
        emit closed();
        emit stateChanged();
    }
}

void TDataSet::Refresh()
{
    requireActive();
    CheckBrowseMode();
    const int recNo = RecNo();
    Open();
    if (Active() && recNo > 1) {
        fetchTo(recNo - 1);
        SetRecNo(std::min(recNo, RecordCount()));
    }
}

int TDataSet::FindField(const QString &name) const
{
    for (int i = 0; i < FieldCount(); ++i)
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TDataSet::FieldByName(const QString &name) const
{
    const int i = FindField(name);
    if (i < 0)
        throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(name));
    return i;
}

bool TDataSet::FieldReadOnly(int field) const
{
    return !CanModify() || m_target.BaseColumn(field).isEmpty();
}

int TDataSet::FetchMore(int count)
{
    return fetchRows(count <= 0 ? m_pageSize : count, -1);
}

int TDataSet::FetchFor(int count, int milliseconds)
{
    return fetchRows(std::max(count, 1), milliseconds);
}

int TDataSet::fetchRows(int count, int milliseconds)
{
    if (!m_query || m_allFetched)
        return 0;
    QElapsedTimer timer;
    timer.start();
    const int first = m_cache.rowCount();
    int added = 0;
    auto announce = [&] {
        if (added > 0 && m_state != TDataSetState::dsInactive) { // Open announces its first page itself
            // Appended rows lie past what a view knows of until it is told.
            emit rowsAboutToBeInserted(first, first + added - 1);
            emit rowsInserted(first, first + added - 1);
        }
    };
    try {
        while (!m_query->Eof()) {
            if (added >= count
                || (milliseconds >= 0 && added >= m_pageSize && added % 64 == 0 && timer.elapsed() >= milliseconds))
                break;
            m_cache.append(m_query->Fields());
            for (int f : std::as_const(m_wholeLobs))
                m_cache.set(m_cache.rowCount() - 1, f, m_query->FetchValue(f));
            ++m_rowsRead;
            ++added;
            m_query->Next();
        }
    } catch (const Exception &) {
        // A row the server could not give ends the result: the rows before
        // it stay, and a view does not ask for more and fail again.
        m_allFetched = true;
        m_query->Close();
        announce();
        throw;
    }
    if (m_query->Eof()) {
        m_allFetched = true;
        m_query->Close();
    }
    announce();
    return added;
}

void TDataSet::fetchBeforeStatement()
{
    // These connections read a half-read result into memory, large values
    // and all, before they run another statement; the cache holds the rest
    // of the rows in far less.
    switch (m_connection->ProviderKind()) {
    case TProviderKind::SQLite:
    case TProviderKind::DBF: return;
    default: FetchAll();
    }
}

void TDataSet::FetchAll()
{
    // One announcement: a view takes a million rows at once faster than in pieces.
    while (FetchMore(std::numeric_limits<int>::max()) > 0) {}
}

void TDataSet::fetchTo(int row)
{
    while (row >= m_cache.rowCount() && FetchMore() > 0) {}
}

void TDataSet::moveTo(int row)
{
    if (row == m_current)
        return;
    m_current = row;
    forgetLob();
    emit currentChanged(m_current);
}

void TDataSet::forgetLob()
{
    m_lobRow = m_lobField = -1;
    m_lobValue = QVariant();
    m_headRow = m_headField = -1;
    m_headLength = 0;
    m_head.clear();
}

void TDataSet::SetRecNo(int recNo)
{
    requireActive();
    // The number is the caller's: rows after a new row dropped here moved up.
    const int from = m_current;
    if (leaveRow() && recNo - 1 > from)
        --recNo;
    fetchTo(recNo - 1);
    if (recNo < 1 || recNo > m_cache.rowCount())
        return;
    m_bof = m_eof = false;
    moveTo(recNo - 1);
}

void TDataSet::First()
{
    requireActive();
    CheckBrowseMode();
    m_bof = true;
    m_eof = IsEmpty();
    moveTo(IsEmpty() ? -1 : 0);
}

void TDataSet::Last()
{
    requireActive();
    CheckBrowseMode();
    FetchAll();
    m_eof = true;
    m_bof = IsEmpty();
    moveTo(m_cache.rowCount() - 1);
}

void TDataSet::Next()
{
    MoveBy(1);
}

void TDataSet::Prior()
{
    MoveBy(-1);
}

void TDataSet::MoveBy(int distance)
{
    requireActive();
    const int from = m_current;
    const bool dropped = leaveRow();
    if (distance == 0 || IsEmpty())
        return;
    // Counted from where a dropped new row stood: the rows after it moved up.
    int target = (dropped ? from : m_current) + distance - (dropped && distance > 0 ? 1 : 0);
    if (distance > 0) {
        fetchTo(target);
        if (target >= m_cache.rowCount()) {
            target = m_cache.rowCount() - 1;
            m_eof = true;
        } else {
            m_eof = false;
        }
        m_bof = false;
    } else {
        if (target < 0) {
            target = 0;
            m_bof = true;
        } else {
            m_bof = false;
        }
        m_eof = false;
    }
    moveTo(target);
}

bool TDataSet::IsNull(int field) const
{
    if (m_state == TDataSetState::dsEdit || m_state == TDataSetState::dsInsert)
        if (m_modified.value(field))
            return m_buffer.at(field).isNull();
    if (m_current < 0)
        return true;
    return m_cache.isNull(m_current, field);
}

qint64 TDataSet::DataSize(int field) const
{
    if (m_modified.value(field))
        return m_fields[field].isBlob() ? LobValueSize(m_buffer.at(field)) : m_buffer.at(field).toByteArray().size();
    if (m_current < 0 || m_cache.isNull(m_current, field))
        return 0;
    if (m_fields[field].isBlob())
        return m_wholeLobs.contains(field) ? LobValueSize(m_cache.value(m_current, field))
                                           : m_cache.lobSize(m_current, field);
    return m_cache.value(m_current, field).toByteArray().size();
}

QVariant TDataSet::Value(int field)
{
    requireActive();
    if (field < 0 || field >= FieldCount())
        throw EDatabaseError(QStringLiteral("Field index %1 out of range").arg(field));
    if (m_modified.value(field))
        return m_buffer.at(field);
    if (m_current < 0 || m_cache.isNull(m_current, field))
        return QVariant();
    if (!m_fields[field].isBlob() || m_wholeLobs.contains(field))
        return m_cache.value(m_current, field);
    return readLob(field);
}

QByteArray FieldValueBytes(const QVariant &value)
{
    if (value.isNull())
        return QByteArray();
    return value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
}

QByteArray TDataSet::ValueHead(int field, int bytes)
{
    requireActive();
    if (field < 0 || field >= FieldCount())
        throw EDatabaseError(QStringLiteral("Field index %1 out of range").arg(field));
    const bool whole = m_modified.value(field) || !m_fields[field].isBlob() || m_wholeLobs.contains(field)
        || IsNull(field) || (m_lobRow == m_current && m_lobField == field) || !readsFromTable(field);
    if (whole)
        return FieldValueBytes(Value(field)).left(bytes);
    if (m_headRow == m_current && m_headField == field && bytes <= m_headLength)
        return m_head.left(bytes);
    fetchBeforeStatement();
    QByteArray head;
    QVariant cut;
    const QVariantList key = keyOf(m_current);
    if (!m_target.ReadStoredBytes(key, field, bytes, &head)) {
        if (!m_target.ReadHead(key, field, bytes, &cut))
            return FieldValueBytes(Value(field)).left(bytes);
        head = FieldValueBytes(cut).left(bytes);
    }
    m_headRow = m_current;
    m_headField = field;
    m_headLength = bytes;
    m_head = head;
    return head;
}

QVariant TDataSet::readLob(int field)
{
    if (m_lobRow == m_current && m_lobField == field)
        return m_lobValue;
    fetchBeforeStatement();
    QVariant value;
    if (readsFromTable(field)) {
        const QVariantList key = keyOf(m_current);
        QByteArray bytes;
        if (m_target.ReadStoredBytes(key, field, -1, &bytes))
            value = bytes;
        else
            value = m_target.ReadFields(key, {field}).value(0);
    } else {
        value = readKeyless(field);
    }
    m_lobRow = m_current;
    m_lobField = field;
    m_lobValue = value;
    return value;
}

bool TDataSet::readsFromTable(int field) const
{
    // A computed column has no table column to be read from again by key.
    return CanModify() && !m_target.BaseColumn(field).isEmpty();
}

QVariant TDataSet::readKeyless(int field)
{
    // No key to read by: the row is found again by its position in the
    // result, on a cursor that reads on from the row it read last.
    const auto restart = [this] {
        m_reader.reset();
        auto reader = std::make_unique<TUniQuery>(m_connection);
        reader->SetUniDirectional(true);
        // On SQLite rows passed by cost no copy of their values; elsewhere the
        // value must come with the row.
        const TProviderKind kind = m_connection->ProviderKind();
        reader->Options().LobSizesOnly = kind == TProviderKind::SQLite || kind == TProviderKind::DBF;
        reader->SetSQL(m_openedSql);
        reader->ExecuteText();
        m_reader = std::move(reader);
        m_readerRow = 0;
    };
    if (!m_reader || m_readerRow > m_current)
        restart();
    while (m_readerRow < m_current && !m_reader->Eof()) {
        m_reader->Next();
        ++m_readerRow;
    }
    // A result with a key (a computed column of it) may have gained or lost
    // rows by posts since: the row is the one with the same key.
    if (CanModify() && !m_reader->Eof() && !readerOnCurrentKey()) {
        restart();
        while (!m_reader->Eof() && !readerOnCurrentKey()) {
            m_reader->Next();
            ++m_readerRow;
        }
    }
    if (m_reader->Eof() || m_reader->FieldCount() <= field) {
        m_reader.reset();
        throw EDatabaseError(QStringLiteral("Record not found or changed by another user"));
    }
    const QVariant value = m_reader->FetchValue(field);
    // Elsewhere a half-read cursor would make the connection read the rest
    // of it into memory before its next statement.
    const TProviderKind kind = m_connection->ProviderKind();
    if (kind != TProviderKind::SQLite && kind != TProviderKind::DBF)
        m_reader.reset();
    return value;
}

bool TDataSet::readerOnCurrentKey() const
{
    for (int f : m_target.KeyFields()) {
        const QVariant read = m_reader->FetchValue(f); // a key read as its size alone would differ
        const QVariant kept = m_cache.value(m_current, f);
        if (read != kept && read.toString() != kept.toString())
            return false;
    }
    return true;
}

void TDataSet::ReleaseReader()
{
    m_reader.reset();
    m_readerRow = -1;
    forgetLob(); // a large value is held while it is shown, not after
}

QVariant TDataSet::CachedValue(int row, int field) const
{
    if (m_wholeLobs.contains(field) && !m_cache.isNull(row, field))
        return LobValueSize(m_cache.value(row, field));
    return m_cache.value(row, field);
}

bool TDataSet::CachedIsNull(int row, int field) const
{
    return m_cache.isNull(row, field);
}

QVariantList TDataSet::keyOf(int row) const
{
    QVariantList key;
    for (int f : m_target.KeyFields())
        key << m_cache.value(row, f);
    return key;
}

void TDataSet::startBuffer()
{
    m_buffer = QVariantList(m_fields.size());
    m_modified = QList<bool>(m_fields.size(), false);
}

void TDataSet::Edit()
{
    requireActive();
    if (m_state == TDataSetState::dsEdit || m_state == TDataSetState::dsInsert)
        return;
    if (!CanModify())
        throw EDatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
    if (IsEmpty()) {
        Insert();
        return;
    }
    startBuffer();
    setState(TDataSetState::dsEdit);
}

void TDataSet::Insert()
{
    requireActive();
    CheckBrowseMode();
    if (!CanModify())
        throw EDatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
    const int row = std::max(m_current, 0);
    emit rowsAboutToBeInserted(row, row);
    m_cache.insert(row, {});
    startBuffer();
    emit rowsInserted(row, row);
    m_current = -1; // the new row is current even when its index did not change
    m_bof = m_eof = false;
    moveTo(row);
    setState(TDataSetState::dsInsert);
}

void TDataSet::SetValue(int field, const QVariant &value)
{
    if (m_state != TDataSetState::dsEdit && m_state != TDataSetState::dsInsert)
        throw EDatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    if (field < 0 || field >= FieldCount())
        throw EDatabaseError(QStringLiteral("Field index %1 out of range").arg(field));
    if (FieldReadOnly(field))
        throw EDatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(m_fields[field].name));
    m_buffer[field] = value;
    m_modified[field] = true;
    emit fieldChanged(field);
}

void TDataSet::SetText(int field, const QString &text)
{
    const QVariant value = valueOfText(m_fields.value(field).type, text);
    // Only MySQL has integers past 2^63 (unsigned BIGINT); SQLite would keep
    // a rounded double, and behind ODBC the database is not known here.
    if (value.typeId() == QMetaType::ULongLong
        && (!m_connection || m_connection->ProviderKind() != TProviderKind::MySQL))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    SetValue(field, value);
}

void TDataSet::Post()
{
    if (m_state != TDataSetState::dsEdit && m_state != TDataSetState::dsInsert)
        return;
    try {
        postRow();
    } catch (const Exception &e) {
        emit postFailed(e.message());
        throw;
    }
}

void TDataSet::postRow()
{
    emit aboutToPost(); // views write what they still hold into the buffer
    fetchBeforeStatement();
    QList<TUpdateTarget::TChange> changes;
    for (int f = 0; f < FieldCount(); ++f)
        if (m_modified.value(f))
            changes << TUpdateTarget::TChange{f, m_buffer.at(f)};
    const int row = m_current;
    if (m_state == TDataSetState::dsEdit) {
        m_target.Update(keyOf(row), changes);
    } else {
        const QVariantList key = m_target.Insert(changes);
        const QList<int> keyFields = m_target.KeyFields();
        for (int i = 0; i < keyFields.size() && i < key.size(); ++i)
            m_cache.set(row, keyFields[i], key[i]);
        // Defaults and generated values, as the database stored them.
        QList<int> plain;
        for (int f = 0; f < int(m_fields.size()); ++f)
            if (!m_fields[f].isBlob() && !m_modified.value(f)
                && (!m_target.BaseColumn(f).isEmpty() || keyFields.contains(f)))
                plain << f;
        if (key.size() == keyFields.size() && !plain.isEmpty()) {
            const QVariantList values = m_target.ReadFields(key, plain);
            for (int i = 0; i < plain.size(); ++i)
                m_cache.set(row, plain[i], values.value(i));
        }
    }
    for (const TUpdateTarget::TChange &c : std::as_const(changes))
        m_cache.set(row, c.field, c.value);
    m_buffer.clear();
    m_modified.clear();
    forgetLob();
    setState(TDataSetState::dsBrowse);
    emit rowChanged(row);
}

void TDataSet::Cancel()
{
    if (m_state == TDataSetState::dsInsert) {
        const int row = m_current;
        m_buffer.clear();
        m_modified.clear();
        // Nothing is pending once the row starts to go: a view that moves off
        // it (and posts what is pending) must not store it after all.
        setState(TDataSetState::dsBrowse);
        emit rowsAboutToBeRemoved(row, row);
        m_cache.remove(row);
        emit rowsRemoved(row, row);
        m_current = -1;
        moveTo(std::min(row, m_cache.rowCount() - 1));
        return;
    }
    if (m_state != TDataSetState::dsEdit)
        return;
    m_buffer.clear();
    m_modified.clear();
    setState(TDataSetState::dsBrowse);
    emit rowChanged(m_current);
    emit fieldChanged(-1);
}

void TDataSet::Delete()
{
    requireActive();
    if (m_state == TDataSetState::dsInsert) {
        Cancel();
        return;
    }
    if (!CanModify())
        throw EDatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
    if (IsEmpty())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    if (m_state == TDataSetState::dsEdit)
        Cancel();
    fetchBeforeStatement();
    const int row = m_current;
    m_target.Delete(keyOf(row));
    emit rowsAboutToBeRemoved(row, row);
    m_cache.remove(row);
    emit rowsRemoved(row, row);
    if (row >= m_cache.rowCount())
        fetchTo(row);
    m_current = -1;
    m_eof = IsEmpty();
    moveTo(std::min(row, m_cache.rowCount() - 1));
}

void TDataSet::CheckBrowseMode()
{
    leaveRow();
}

bool TDataSet::leaveRow()
{
    if (m_state == TDataSetState::dsInsert) {
        // What linked controls still hold counts as typed.
        try {
            emit aboutToPost();
        } catch (const Exception &e) {
            emit postFailed(e.message());
            throw;
        }
        if (!Modified()) {
            Cancel();
            return true;
        }
    }
    if (m_state == TDataSetState::dsEdit || m_state == TDataSetState::dsInsert)
        Post();
    return false;
}
