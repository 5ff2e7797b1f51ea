/*
 * Decides whether rows from a simple SELECT can be written back to their table, then writes them.
 * Resolve settles the real table name, checks that result columns come from that table, reads its
 * columns and picks a key: the catalog's special columns, else a unique index on one NOT NULL
 * column, else SQLite's rowid. Key columns the select leaves out become hidden expressions.
 * MapFields, run on the opened result's fields, ties fields to table columns and key columns to
 * fields. Update, Delete, Insert, ReadFields, ReadHead and ReadStoredBytes then find a row by its
 * key values, bound as k0, k1 and so on.
 */
#include "data/UUpdateTarget.h"

#include "db/UDBHelper.h"
#include "db/UDBObjectFactory.h"
#include "db/UMysqlStrictMode.h"
#include "platform/Exceptions.h"
#include "platform/dac/DacResultOrigin.h"
#include "platform/dac/DacSqliteBlob.h"
#include "platform/dac/UniMetaData.h"
#include "platform/dac/UniQuery.h"

#include <QScopeGuard>

#include <sqlite3.h>

namespace {

// A metadata restriction that names exactly this (quotes keep its case).
QString exactName(const QString &name)
{
    QString n = name;
    n.replace(u'"', QStringLiteral("\"\""));
    return u'"' + n + u'"';
}

// An exact match wins; otherwise, when exact is false, the first case-insensitive match is used.
// Returns -1 when nothing matches.
int indexOfName(const QStringList &names, const QString &name, bool exact)
{
    int i = int(names.indexOf(name));
    if (i >= 0 || exact)
        return i;
    for (int k = 0; k < names.size(); ++k)
        if (names[k].compare(name, Qt::CaseInsensitive) == 0)
            return k;
    return -1;
}

// Qt's SQLite driver drops double quotes from result column names.
bool sameName(const QString &fieldName, const QString &expected)
{
    // Compares ignoring case, then again with every double quote removed from both names.
    return fieldName.compare(expected, Qt::CaseInsensitive) == 0
        || QString(fieldName).remove(u'"').compare(QString(expected).remove(u'"'), Qt::CaseInsensitive) == 0;
}

} // namespace

TUpdateTarget::TUpdateTarget() = default;
TUpdateTarget::~TUpdateTarget() = default;
TUpdateTarget::TUpdateTarget(TUpdateTarget &&) noexcept = default;
TUpdateTarget &TUpdateTarget::operator=(TUpdateTarget &&) noexcept = default;

// Returns false so callers can write "return fail(...)"; the reason stays for the caller to show.
bool TUpdateTarget::fail(const QString &reason)
{
    m_canModify = false;
    m_reason = reason;
    return false;
}

// m_helper is created in Resolve, so this and qualified need Resolve to have run first.
QString TUpdateTarget::quote(const QString &name) const
{
    // Names here are the table's own, as the catalog or the select gave them.
    return m_helper->QuoteExactName(name);
}

QString TUpdateTarget::qualified() const
{
    // m_schema may be empty, as it always is for SQLite after readTableName.
    return m_helper->GetExactQualifiedName(m_schema, m_table);
}

// Clears m_canModify, which stays false until MapFields succeeds. readTableName must come before
// the origin check and readColumns, because both use the resolved name. readColumns must come
// before chooseKey, which tests the rowid names against the column list.
bool TUpdateTarget::Resolve(TUniConnection *connection, const TSelectSource &source)
{
    m_connection = connection;
    m_source = source;
    m_canModify = false;
    if (!source.simple)
        return fail(QStringLiteral("The result does not come from one table"));
    m_helper.reset(TDBObjectFactory::CreateDBHelper(connection->ProviderName()));
    m_helper->SetConnection(connection);
    if (!readTableName(source))
        return false;
    if (!readByTheDatabaseFromItOnly())
        return fail(QStringLiteral("The result does not come from one table"));
    readColumns();
    if (m_columns.isEmpty())
        return fail(QStringLiteral("Table %1 not found").arg(source.tableText));
    chooseKey();
    if (m_keyKind == TKeyKind::None)
        return fail(QStringLiteral("Table %1 has no primary key or unique NOT NULL column").arg(source.tableText));
    // Key columns the select list leaves out come along as hidden columns.
    bool star = false;
    QStringList listed;
    for (const TSelectItem &item : source.items) {
        star = star || item.kind == TSelectItem::Star;
        if (item.kind == TSelectItem::Column)
            listed << item.column;
    }
    // A key column counts as shown when the list has a star or names it. The rowid is always
    // hidden and is added bare, since it is not a catalog column.
    for (const QString &k : std::as_const(m_keyColumns)) {
        const bool shown = m_keyKind != TKeyKind::RowId && (star || listed.contains(k, Qt::CaseInsensitive));
        m_keyOutputNames << k;
        // With a star the output name stays the column name; otherwise the first item naming the
        // key column gives its alias.
        for (const TSelectItem &item : source.items)
            if (!star && item.kind == TSelectItem::Column && item.column.compare(k, Qt::CaseInsensitive) == 0) {
                m_keyOutputNames.last() = item.outputName;
                break;
            }
        if (!shown) {
            m_hiddenColumns << k;
            m_hiddenExpressions << (m_keyKind == TKeyKind::RowId ? k : quote(k));
        }
    }
    return true;
}

bool TUpdateTarget::readTableName(const TSelectSource &source)
{
    m_schema = source.schema;
    m_table = source.table;
    const TProviderKind kind = m_connection->ProviderKind();
    // to_regclass resolves the typed reference the way the server would. Only relkind "r"
    // (ordinary table) and "p" (partitioned table) are accepted, so views and other relations are
    // refused.
    if (kind == TProviderKind::PostgreSQL) {
        // The server resolves the name as the select does (search path, case folding).
        TUniQuery q(m_connection);
        q.SetSQL(QStringLiteral("select n.nspname, c.relname, c.relkind from pg_class c "
                                "join pg_namespace n on n.oid = c.relnamespace where c.oid = to_regclass(:n)"));
        q.ParamByName(QStringLiteral("n")).SetAsString(source.tableText);
        q.Open();
        if (q.Eof())
            return fail(QStringLiteral("Table %1 not found").arg(source.tableText));
        const QString relkind = q.Fields()[2].AsString();
        if (relkind != u"r" && relkind != u"p")
            return fail(QStringLiteral("%1 is not a table").arg(source.tableText));
        m_schema = q.Fields()[0].AsString();
        m_table = q.Fields()[1].AsString();
        return true;
    }
    if (kind == TProviderKind::SQLite) {
        // Only the main database is accepted, and the schema is then cleared, so qualified names
        // the table alone.
        if (!m_schema.isEmpty() && m_schema.compare(u"main", Qt::CaseInsensitive) != 0)
            return fail(QStringLiteral("Tables of attached databases are not edited"));
        m_schema.clear();
        TUniQuery q(m_connection);
        q.SetSQL(
            QStringLiteral("select name, sql from sqlite_master where type = 'table' and name = :t collate nocase"));
        q.ParamByName(QStringLiteral("t")).SetAsString(source.table);
        q.Open();
        if (q.Eof())
            return fail(QStringLiteral("Table %1 not found").arg(source.tableText));
        // The name is matched ignoring case, then replaced by the stored spelling. simplified()
        // collapses whitespace, so "WITHOUT\n  ROWID" in the CREATE text is still found.
        m_table = q.Fields()[0].AsString();
        m_hasRowId =
            !q.Fields()[1].AsString().simplified().contains(QStringLiteral("without rowid"), Qt::CaseInsensitive);
        return true;
    }
    return true;
}

bool TUpdateTarget::readByTheDatabaseFromItOnly() const
{
    // When the driver cannot describe origins, the check is skipped and the table is assumed.
    // Computed columns have no table. A column from another table, or from another schema when
    // both sides name one, fails.
    const std::optional<QList<TColumnOrigin>> origins = DescribeResultOrigins(*m_connection, m_source.sql);
    if (!origins)
        return true;
    for (const TColumnOrigin &origin : *origins) {
        if (origin.table.isEmpty())
            continue; // computed
        // Some drivers leave the schema out (the MariaDB connector names a database a catalog).
        if (origin.table.compare(m_table, Qt::CaseInsensitive) != 0
            || (!m_schema.isEmpty() && !origin.schema.isEmpty()
                && origin.schema.compare(m_schema, Qt::CaseInsensitive) != 0))
            return false;
    }
    return true;
}

void TUpdateTarget::readColumns()
{
    // Restricts each metadata query to this table by its exact quoted name, plus the schema when
    // known.
    auto open = [this](TUniMetaData &md, const QString &kind) {
        md.SetMetaDataKind(kind);
        if (!m_schema.isEmpty())
            md.Restrictions().SetValue(QStringLiteral("TABLE_SCHEMA"), exactName(m_schema));
        md.Restrictions().SetValue(QStringLiteral("TABLE_NAME"), exactName(m_table));
        md.Open();
    };
    TUniMetaData columns(m_connection);
    open(columns, QStringLiteral("Columns"));
    for (; !columns.Eof(); columns.Next()) {
        const QString name = columns.FieldByName(QStringLiteral("COLUMN_NAME")).AsString();
        m_columns << name;
        // NULLABLE "0" marks a NOT NULL column, which the unique-index search below requires.
        if (columns.FieldByName(QStringLiteral("NULLABLE")).AsString() == u"0")
            m_notNull << name;
    }
    TUniMetaData keys(m_connection);
    open(keys, QStringLiteral("SpecialColumns"));
    for (; !keys.Eof(); keys.Next())
        m_keyColumns << keys.FieldByName(QStringLiteral("COLUMN_NAME")).AsString();
    // Columns from SpecialColumns are taken as the key directly.
    if (!m_keyColumns.isEmpty()) {
        m_keyKind = TKeyKind::PrimaryKey;
        return;
    }
    // m_hasRowId is set by readTableName for SQLite; such tables use the catalog key or the rowid,
    // never a unique index.
    if (m_hasRowId)
        return; // SQLite's rowid finds one row for sure; an index may be partial
    // A unique index of one NOT NULL column finds one row as well as a key.
    TUniMetaData indexes(m_connection);
    open(indexes, QStringLiteral("Indexes"));
    QStringList unique;
    // UNIQUE is accepted either as a boolean or as the text "true", ignoring case.
    for (; !indexes.Eof(); indexes.Next())
        if (indexes.FieldByName(QStringLiteral("UNIQUE")).AsBoolean()
            || indexes.FieldByName(QStringLiteral("UNIQUE")).AsString().compare(u"true", Qt::CaseInsensitive) == 0)
            unique << indexes.FieldByName(QStringLiteral("INDEX_NAME")).AsString();
    TUniMetaData indexColumns(m_connection);
    open(indexColumns, QStringLiteral("IndexColumns"));
    QMap<QString, QStringList> columnsOf;
    for (; !indexColumns.Eof(); indexColumns.Next()) {
        const QString index = indexColumns.FieldByName(QStringLiteral("INDEX_NAME")).AsString();
        columnsOf[index] << (indexColumns.FieldByName(QStringLiteral("COLUMN_NAME")).IsNull()
                                 ? QString() // an expression
                                 : indexColumns.FieldByName(QStringLiteral("COLUMN_NAME")).AsString());
    }
    for (const QString &index : std::as_const(unique)) {
        const QStringList cols = columnsOf.value(index);
        // Only an index with exactly one plain column (not an expression, which is stored as an
        // empty name) on a NOT NULL column qualifies; the first such index in the metadata's order
        // wins.
        if (cols.size() == 1 && !cols[0].isEmpty() && m_notNull.contains(cols[0])) {
            m_keyColumns = cols;
            m_keyKind = TKeyKind::UniqueIndex;
            return;
        }
    }
}

void TUpdateTarget::chooseKey()
{
    if (!m_hasRowId)
        return;
    // Picks the first of rowid, _rowid_ and oid that is not also a real column name, ignoring
    // case: a table with a column "rowid" uses _rowid_. If all three are taken, no rowid name is
    // set.
    for (const char *name : {"rowid", "_rowid_", "oid"}) {
        if (indexOfName(m_columns, QLatin1String(name), false) < 0) {
            m_rowIdName = QLatin1String(name);
            break;
        }
    }
    // m_rowIdName stays set even when another key is chosen, because ReadStoredBytes needs it.
    if (m_keyKind != TKeyKind::None || m_rowIdName.isEmpty())
        return;
    m_keyColumns = {m_rowIdName};
    m_keyKind = TKeyKind::RowId;
}

// Builds one m_fieldColumns entry per result field: a star expands to all table columns in catalog
// order, a Column item gives its table column (empty when none is found), expressions stay empty,
// and hidden columns come last. The field count must match, and fields with a known column must
// carry the expected output name.
bool TUpdateTarget::MapFields(const TUniFields &fields)
{
    m_fieldColumns.clear();
    m_fieldTypes.clear();
    m_keyFields.clear();
    m_canModify = false;
    if (m_keyKind == TKeyKind::None)
        return false;
    QStringList expected; // the name each field should carry, empty when not checked
    for (const TSelectItem &item : std::as_const(m_source.items)) {
        if (item.kind == TSelectItem::Star) {
            m_fieldColumns << m_columns;
            expected << m_columns;
            continue;
        }
        // PostgreSQL folds unquoted names to lower case ("ID" is id, not a column "ID").
        const bool fold = !item.quoted && m_connection->ProviderKind() == TProviderKind::PostgreSQL;
        const int i = item.kind == TSelectItem::Column
            ? indexOfName(m_columns, fold ? item.column.toLower() : item.column, false)
            : -1;
        m_fieldColumns << (i < 0 ? QString() : m_columns[i]);
        expected << (i < 0 ? QString() : item.outputName);
    }
    m_fieldColumns << m_hiddenColumns;
    for (qsizetype i = 0; i < m_hiddenColumns.size(); ++i)
        expected << QString();
    // With "select *, id from t" the list has the table's columns plus one more entry, so the
    // count check compares like with like.
    if (m_fieldColumns.size() != fields.Count())
        return fail(QStringLiteral("The result's columns do not match the table's"));
    // With "select id, id from t" the second field gets an empty column and is never written.
    for (int i = 0; i < fields.Count(); ++i) {
        m_fieldTypes << fields[i].DataType();
        if (!expected[i].isEmpty() && !sameName(fields[i].FieldName(), expected[i]))
            return fail(QStringLiteral("The result's columns do not match the table's"));
        // A column shown twice is written through its first field only.
        if (!m_fieldColumns[i].isEmpty() && m_fieldColumns.indexOf(m_fieldColumns[i]) < i)
            m_fieldColumns[i].clear();
    }
    for (const QString &k : std::as_const(m_keyColumns)) {
        // The hidden rowid is appended after every other field, so the last field with that name
        // is taken; other keys use their first field, which is the one the duplicate step kept.
        const int f =
            m_keyKind == TKeyKind::RowId ? int(m_fieldColumns.lastIndexOf(k)) : int(m_fieldColumns.indexOf(k));
        // SQLite's TEXT and PostgreSQL's text are large-object kinds here, yet
        // compare like any value; the data set keeps such a key's values whole.
        const bool lobKey = f >= 0 && IsBlobFieldType(fields[f].DataType());
        const TProviderKind kind = m_connection->ProviderKind();
        // Large-object keys are allowed only on SQLite and PostgreSQL.
        if (f < 0 || (lobKey && kind != TProviderKind::SQLite && kind != TProviderKind::PostgreSQL))
            return fail(QStringLiteral("The key column %1 is not in the result").arg(k));
        // A value that does not come back exactly (floating point, fractions
        // of a second) could find another row than the one read.
        const TFieldType type = fields[f].DataType();
        // MySQL's BIT comes as its raw bytes, which read as text or as a number it is not.
        const bool bits = type != ftBoolean && fields[f].NativeTypeName().compare(u"BIT", Qt::CaseInsensitive) == 0;
        // Floating-point types, date-times other than plain dates, and MySQL BIT are refused as
        // keys.
        if (type == ftFloat || type == ftSingle || type == ftExtended || (IsDateTimeFieldType(type) && type != ftDate)
            || bits)
            return fail(QStringLiteral("The key column %1 cannot be compared exactly").arg(k));
        // m_keyFields lists field indexes in the order of m_keyColumns, which whereKey and bindKey
        // rely on.
        m_keyFields << f;
    }
    if (m_keyKind == TKeyKind::RowId)
        m_fieldColumns[m_keyFields.first()].clear(); // the rowid is never written
    m_canModify = true;
    m_reason.clear();
    return true;
}

QString TUpdateTarget::keyColumnSql(int i) const
{
    // The rowid name goes in bare; other key columns are quoted exactly.
    return m_keyKind == TKeyKind::RowId ? m_keyColumns[i] : quote(m_keyColumns[i]);
}

// The parameter takes the type of the result field it writes, or ftUnknown when field is out of
// range. Bytes sent to a text large object are loaded as the column's text, bytes sent to a string
// column are decoded as UTF-8, and a GUID is bound as a string.
void TUpdateTarget::bind(TUniQuery &q, const QString &name, int field, const QVariant &value) const
{
    TUniParam &p = q.ParamByName(name);
    const TFieldType type = m_fieldTypes.value(field, ftUnknown);
    if (IsTextBlobFieldType(type) && value.typeId() == QMetaType::QByteArray) {
        p.LoadFromBytes(value.toByteArray(), type); // bytes loaded from a file: decoded as the column's text
        return;
    }
    if (IsStringFieldType(type) && value.typeId() == QMetaType::QByteArray) {
        p.SetDataType(type);
        p.SetValue(QString::fromUtf8(value.toByteArray()));
        return;
    }
    p.SetDataType(type == ftGuid ? ftString : type);
    if (value.isNull())
        p.Clear();
    else
        p.SetValue(value);
}

// Builds one "col = :kN" per key column, joined by AND: two key columns give " where a = :k0 and b
// = :k1". An empty or short key list also throws, since value(i) is then null, as for a key Insert
// could not learn.
QString TUpdateTarget::whereKey(const QVariantList &key) const
{
    QStringList parts;
    for (int i = 0; i < m_keyColumns.size(); ++i) {
        if (key.value(i).isNull())
            throw EDatabaseError(
                QStringLiteral("The row cannot be found again: its key is not known (open the query again)"));
        parts << keyColumnSql(i) + QStringLiteral(" = :k") + QString::number(i);
    }
    return QStringLiteral(" where ") + parts.join(QStringLiteral(" and "));
}

// The transaction is opened here only for a unique-index key when the connection has none of its
// own. Under an outer transaction the excess-row error is still thrown, but undoing the change is
// left to that transaction's owner.
int TUpdateTarget::runGuarded(TUniQuery &q)
{
    // A unique index may be partial or on an expression: a statement that
    // would touch more than one row is rolled back instead of kept.
    const bool guard = m_keyKind == TKeyKind::UniqueIndex && !m_connection->OwnTransactionOpen();
    if (guard)
        m_connection->StartTransaction();
    try {
        q.Execute();
        const int rows = q.RowsAffected();
        if (rows > 1 && m_keyKind == TKeyKind::UniqueIndex) {
            if (guard)
                m_connection->Rollback();
            throw EDatabaseError(
                QStringLiteral("The statement would change %1 rows instead of one: the key of table %2 is not unique")
                    .arg(rows)
                    .arg(m_table));
        }
        if (guard)
            m_connection->Commit();
        return rows;
    } catch (...) {
        // Rolls back only while this method's own transaction is still open, for example after
        // Execute throws.
        if (guard && m_connection->OwnTransactionOpen())
            m_connection->Rollback();
        throw;
    }
}

void TUpdateTarget::bindKey(TUniQuery &q, const QVariantList &key) const
{
    for (int i = 0; i < key.size(); ++i) {
        const QString name = QStringLiteral("k") + QString::number(i);
        // Ordinary keys are bound with the key field's type through bind.
        if (!IsBlobFieldType(m_fieldTypes.value(m_keyFields[i]))) {
            bind(q, name, m_keyFields[i], key[i]);
            continue;
        }
        // A key of a large-object kind (in SQLite any value) is bound as
        // read: text as text, bytes as bytes, a number as a number.
        TUniParam &p = q.ParamByName(name);
        // ftUnknown lets the parameter take the QVariant's own type.
        p.SetDataType(ftUnknown);
        p.SetValue(key[i]);
    }
}

bool TUpdateTarget::rowExists(const QVariantList &key)
{
    TUniQuery q(m_connection);
    q.SetSQL(QStringLiteral("select count(*) from ") + qualified() + whereKey(key));
    bindKey(q, key);
    q.Open();
    // Returns true when at least one row matches the key; used after a zero-row update.
    return !q.Eof() && q.Fields()[0].AsLargeInt() > 0;
}

void TUpdateTarget::Update(const QVariantList &key, const QList<TChange> &changes)
{
    // With no changes, no statement is sent and no row is checked.
    if (changes.isEmpty())
        return;
    QStringList sets;
    for (int i = 0; i < changes.size(); ++i)
        sets << quote(BaseColumn(changes[i].field)) + QStringLiteral(" = :v") + QString::number(i);
    TUniQuery q(m_connection);
    q.SetSQL(QStringLiteral("update ") + qualified() + QStringLiteral(" set ") + sets.join(QStringLiteral(", "))
             + whereKey(key));
    for (int i = 0; i < changes.size(); ++i)
        bind(q, QStringLiteral("v") + QString::number(i), changes[i].field, changes[i].value);
    bindKey(q, key);
    // A too-long value fails with the server's message instead of being stored cut.
    const TMysqlStrictMode strict(m_connection);
    // MySQL counts changed rows, not found ones: an unchanged row counts 0.
    if (runGuarded(q) == 0 && !rowExists(key))
        throw EDatabaseError(QStringLiteral("Record not found or changed by another user"));
}

void TUpdateTarget::Delete(const QVariantList &key)
{
    TUniQuery q(m_connection);
    q.SetSQL(QStringLiteral("delete from ") + qualified() + whereKey(key));
    bindKey(q, key);
    // Zero deleted rows means the row is already gone or its key changed.
    if (runGuarded(q) == 0)
        throw EDatabaseError(QStringLiteral("Record not found or changed by another user"));
}

QVariantList TUpdateTarget::Insert(const QList<TChange> &changes)
{
    QStringList columns, values;
    for (int i = 0; i < changes.size(); ++i) {
        columns << quote(BaseColumn(changes[i].field));
        values << QStringLiteral(":v") + QString::number(i);
    }
    const TProviderKind kind = m_connection->ProviderKind();
    QString sql = QStringLiteral("insert into ") + qualified();
    // An insert without values asks for a row made of defaults, in each dialect's own syntax.
    if (columns.isEmpty())
        sql += kind == TProviderKind::MySQL ? QStringLiteral(" () values ()") : QStringLiteral(" default values");
    else
        sql += QStringLiteral(" (") + columns.join(QStringLiteral(", ")) + QStringLiteral(") values (")
            + values.join(QStringLiteral(", ")) + u')';
    // The key as given, or as the database made it.
    QVariantList key;
    // Each key field's value is taken from the changes; when a field appears more than once, the
    // last change wins.
    for (int f : std::as_const(m_keyFields)) {
        QVariant v;
        for (const TChange &c : changes)
            if (c.field == f)
                v = c.value;
        key << v;
    }
    // The key counts as given only for a non-rowid key with every value present; otherwise the
    // database's key must be read back.
    const bool keyGiven = m_keyKind != TKeyKind::RowId
        && std::none_of(key.begin(), key.end(), [](const QVariant &v) { return v.isNull(); });
    QStringList keySql;
    for (int i = 0; i < m_keyColumns.size(); ++i)
        keySql << keyColumnSql(i);
    if (!keyGiven && kind == TProviderKind::PostgreSQL)
        sql += QStringLiteral(" returning ") + keySql.join(QStringLiteral(", "));
    // LAST_INSERT_ID keeps an earlier insert's value when this one generates
    // none (a key from a default or a trigger): only a new value is this row's.
    const bool askLastId = !keyGiven && kind == TProviderKind::MySQL && m_keyColumns.size() == 1;
    const auto lastInsertId = [this] {
        TUniQuery r(m_connection);
        r.SetSQL(QStringLiteral("select last_insert_id()"));
        r.Open();
        return r.Eof() ? QVariant() : r.Fields()[0].Value();
    };
    // For example, if the id was 7 before the insert and is still 7 after, the new row's key is
    // unknown; 8 would be returned as the key.
    const QVariant lastBefore = askLastId ? lastInsertId() : QVariant();
    TUniQuery q(m_connection);
    q.SetSQL(sql);
    for (int i = 0; i < changes.size(); ++i)
        bind(q, QStringLiteral("v") + QString::number(i), changes[i].field, changes[i].value);
    {
        // The strict mode covers only this Execute.
        const TMysqlStrictMode strict(m_connection);
        q.Execute();
    }
    if (keyGiven)
        return key;
    // Reads the first m_keyColumns.size() fields of the current row, or an empty list when there
    // is no row.
    auto readKey = [&](TUniQuery &r) {
        QVariantList out;
        if (r.Eof())
            return out;
        for (int i = 0; i < m_keyColumns.size(); ++i)
            out << r.Fields()[i].Value();
        return out;
    };
    if (kind == TProviderKind::PostgreSQL)
        return readKey(q);
    // last_insert_rowid names the new row, and its key columns (or the rowid itself) are read from
    // it.
    if (kind == TProviderKind::SQLite && m_hasRowId) {
        TUniQuery r(m_connection);
        r.SetSQL(QStringLiteral("select ") + keySql.join(QStringLiteral(", ")) + QStringLiteral(" from ") + qualified()
                 + QStringLiteral(" where rowid = last_insert_rowid()"));
        r.Open();
        return readKey(r);
    }
    if (askLastId) {
        const QVariant id = lastInsertId();
        if (id.toULongLong() != 0 && id != lastBefore)
            return {id};
    }
    // An empty list means the key is unknown; whereKey then refuses to find this row until the
    // query is opened again.
    return {};
}

QVariantList TUpdateTarget::ReadFields(const QVariantList &key, const QList<int> &fields)
{
    QStringList list;
    // A key field is read through the key column's SQL, so a hidden rowid is selected by its bare
    // name.
    for (int f : fields) {
        const int k = int(m_keyFields.indexOf(f));
        list << (k >= 0 ? keyColumnSql(k) : quote(BaseColumn(f)));
    }
    TUniQuery q(m_connection);
    const QString select =
        QStringLiteral("select ") + list.join(QStringLiteral(", ")) + QStringLiteral(" from ") + qualified();
    // On PostgreSQL a statement without parameters streams its row in binary
    // form: a bytea arrives as its bytes, not as text twice its size (held
    // twice). A key of whole numbers can be written into the text safely.
    const bool integralKey = std::all_of(key.begin(), key.end(), [](const QVariant &v) {
        const int t = v.typeId();
        return t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::UInt || t == QMetaType::ULongLong;
    });
    // The literal form is used only when every key value is an integer type and the key is
    // complete; key {42} gives "where id = 42".
    if (m_connection->ProviderKind() == TProviderKind::PostgreSQL && integralKey && key.size() == m_keyColumns.size()) {
        QStringList parts;
        for (int i = 0; i < m_keyColumns.size(); ++i)
            parts << keyColumnSql(i) + QStringLiteral(" = ") + key.value(i).toString();
        q.SetUniDirectional(true);
        q.SetSQL(select + QStringLiteral(" where ") + parts.join(QStringLiteral(" and ")));
    } else {
        q.SetSQL(select + whereKey(key));
        bindKey(q, key);
    }
    q.Open();
    if (q.Eof())
        throw EDatabaseError(QStringLiteral("Record not found or changed by another user"));
    // Values come back in the order of the requested fields.
    QVariantList values;
    for (int i = 0; i < fields.size(); ++i)
        values << q.Fields()[i].Value();
    return values;
}

bool TUpdateTarget::ReadHead(const QVariantList &key, int field, int length, QVariant *head)
{
    QString cut;
    // Each dialect gets its own substring form; a provider not listed returns false, so the caller
    // must get the head some other way.
    switch (m_connection->ProviderKind()) {
    case TProviderKind::SQLite:
    case TProviderKind::DBF: cut = QStringLiteral("substr(%1, 1, %2)"); break;
    case TProviderKind::PostgreSQL: cut = QStringLiteral("substring(%1 from 1 for %2)"); break;
    case TProviderKind::MySQL:
    case TProviderKind::SQLServer: cut = QStringLiteral("substring(%1, 1, %2)"); break;
    default: return false;
    }
    TUniQuery q(m_connection);
    // For SQLite this gives, for example, select substr("data", 1, 100) from the table, plus the
    // key condition.
    q.SetSQL(QStringLiteral("select ") + cut.arg(quote(BaseColumn(field))).arg(length) + QStringLiteral(" from ")
             + qualified() + whereKey(key));
    bindKey(q, key);
    q.Open();
    if (q.Eof())
        throw EDatabaseError(QStringLiteral("Record not found or changed by another user"));
    *head = q.Fields()[0].Value();
    return true;
}

bool TUpdateTarget::ReadStoredBytes(const QVariantList &key, int field, qint64 length, QByteArray *bytes)
{
    const QString column = BaseColumn(field);
    sqlite3 *db = m_connection->ProviderKind() == TProviderKind::SQLite ? m_connection->SqliteHandle() : nullptr;
    // This path works only on SQLite, with a rowid name and a field that maps to a table column;
    // otherwise false sends the caller to another path.
    if (!db || m_rowIdName.isEmpty() || column.isEmpty())
        return false;
    // typeof() and the rowid come from the row's header: the value is not loaded.
    TUniQuery q(m_connection);
    q.SetSQL(QStringLiteral("select ") + m_rowIdName + QStringLiteral(", typeof(") + quote(column)
             + QStringLiteral(") from ") + qualified() + whereKey(key));
    bindKey(q, key);
    q.Open();
    if (q.Eof())
        throw EDatabaseError(QStringLiteral("Record not found or changed by another user"));
    // Values stored as anything but a blob, such as text, are left to other paths.
    if (q.Fields()[1].AsString() != u"blob")
        return false;
    const qint64 rowid = q.Fields()[0].AsLargeInt();
    // The query is closed before the blob is opened by rowid in the main database, the only one
    // readTableName accepts.
    q.Close();
    sqlite3_blob *blob = dac::OpenSqliteBlob(db, QByteArrayLiteral("main"), m_table.toUtf8(), column.toUtf8(), rowid);
    if (!blob)
        return false;
    const auto close = qScopeGuard([blob] { sqlite3_blob_close(blob); });
    const int size = sqlite3_blob_bytes(blob);
    // A negative length reads everything; otherwise the smaller size wins, e.g. length 10 on a
    // 4-byte blob reads 4.
    const int n = length < 0 ? size : int(std::min<qint64>(length, size));
    // The scope guard closes the blob handle on return and when the read below throws.
    QByteArray out(n, Qt::Uninitialized);
    if (const int rc = sqlite3_blob_read(blob, out.data(), n, 0); rc != SQLITE_OK)
        throw EDatabaseError(
            QStringLiteral("Cannot read the value of %1: %2").arg(column, QString::fromUtf8(sqlite3_errmsg(db))));
    *bytes = std::move(out);
    return true;
}
