/*
 * Runs catalog reads and gathers every row of the result into a TCatalogRows, whose accessors find
 * a column by name without regard to case and turn values into text, integers or booleans. A read
 * is either a metadata kind with restrictions or an SQL text with string parameters. Both kinds
 * pass through runCall, which hands the call to a process-wide runner when one is set and to
 * RunOnConnection otherwise. The helpers further down build type texts and fill a TTableInfo from
 * column rows and index rows, and CatalogLog sends text to an optional sink and to the global
 * logger.
 */
#include "db/UCatalogQuery.h"

#include "platform/Exceptions.h"
#include "platform/dac/UniMetaData.h"
#include "platform/dac/UniQuery.h"
#include "shell/ULog.h"
#include "shell/ULogger.h"

namespace {
// A function-local static, so the runner exists before its first use; while it is empty, runCall
// falls back to RunOnConnection.
TCatalogQuery::Runner &currentRunner()
{
    static TCatalogQuery::Runner runner;
    return runner;
}
}

// Linear search where the first match wins when two columns share a name; an unknown name raises
// instead of giving -1.
int TCatalogRows::columnIndex(const QString &column) const
{
    for (int i = 0; i < Columns.size(); ++i)
        if (Columns.at(i).compare(column, Qt::CaseInsensitive) == 0)
            return i;
    throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(column));
}

QVariant TCatalogRows::Value(int row, const QString &column) const
{
    const int c = columnIndex(column);
    const QVariantList &values = Rows.at(row);
    // A row shorter than the column list gives a null QVariant for the cells it lacks.
    return c < values.size() ? values.at(c) : QVariant();
}

QString TCatalogRows::Text(int row, const QString &column) const
{
    const QVariant v = Value(row, column);
    if (v.isNull())
        return QString();
    // Byte arrays are decoded as UTF-8, so a driver that returns names as bytes still yields
    // readable text.
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

QString TCatalogRows::First(int row) const
{
    if (Columns.isEmpty())
        throw EDatabaseError(QStringLiteral("Field index out of range"));
    // value(0) gives an invalid QVariant for an empty row, which becomes an empty string; row
    // itself must be in range.
    const QVariant v = Rows.at(row).value(0);
    return v.isNull() ? QString() : v.toString();
}

int TCatalogRows::Integer(int row, const QString &column) const
{
    bool ok = false;
    // Text that does not parse gives 0, so " 12 " gives 12 while "12.5" or an empty cell gives 0.
    const int n = Text(row, column).trimmed().toInt(&ok);
    return ok ? n : 0;
}

bool TCatalogRows::Boolean(int row, const QString &column) const
{
    const QVariant v = Value(row, column);
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    const QString t = v.toString().trimmed().toLower();
    bool ok = false;
    // Numeric text counts as true when it is non-zero, so "-1" is true and "0" is false; any other
    // text is true only as true, t, yes or y, after trimming and lowering.
    const qlonglong n = t.toLongLong(&ok);
    if (ok)
        return n != 0;
    return t == QLatin1String("true") || t == QLatin1String("t") || t == QLatin1String("yes")
        || t == QLatin1String("y");
}

QStringList TCatalogRows::Texts(const QString &column) const
{
    QStringList list;
    for (int r = 0; r < Count(); ++r)
        list << Text(r, column);
    return list;
}

namespace {
// Every row of an open metadata read or query, in order.
template <typename TDataSet>
TCatalogRows readRows(TDataSet &data)
{
    // The dataset must already be open. Rows are read from its current position to Eof, and the
    // dataset is closed afterwards.
    TCatalogRows rows;
    const int count = data.Fields().Count();
    for (int i = 0; i < count; ++i)
        rows.Columns << data.Fields()[i].FieldName();
    for (; !data.Eof(); data.Next()) {
        QVariantList values;
        values.reserve(count);
        for (int i = 0; i < count; ++i)
            values << data.Fields()[i].Value();
        rows.Rows << values;
    }
    data.Close();
    return rows;
}

TCatalogRows runCall(TUniConnection *connection, const TCatalogCall &call)
{
    if (currentRunner())
        return currentRunner()(connection, call);
    return TCatalogQuery::RunOnConnection(connection, call);
}
} // namespace

TCatalogRows TCatalogQuery::RunOnConnection(TUniConnection *connection, const TCatalogCall &call)
{
    // A non-empty metadata kind takes precedence and the SQL text is ignored; its params become
    // restrictions, not bound parameters.
    if (!call.metaDataKind.isEmpty()) {
        TUniMetaData meta(connection);
        meta.SetMetaDataKind(call.metaDataKind);
        for (const auto &p : call.params)
            meta.Restrictions().SetValue(p.first, p.second);
        meta.Open();
        return readRows(meta);
    }
    TUniQuery query(connection);
    query.SetSQL(call.sql);
    for (const auto &p : call.params)
        query.ParamByName(p.first).SetAsString(p.second);
    query.Open();
    return readRows(query);
}

TCatalogRows TCatalogQuery::Run(TUniConnection *connection, const QString &sql, const TCatalogParams &params)
{
    return runCall(connection, {sql, params, QString()});
}

TCatalogRows TCatalogQuery::RunMetaData(TUniConnection *connection, const QString &kind,
                                        const TCatalogParams &restrictions)
{
    return runCall(connection, {QString(), restrictions, kind});
}

TCatalogQuery::Runner TCatalogQuery::SetRunner(Runner runner)
{
    // The previous runner is handed back so a caller can restore it; setting an empty runner
    // brings back RunOnConnection.
    Runner previous = std::move(currentRunner());
    currentRunner() = std::move(runner);
    return previous;
}

QString TypeWithPrecision(const QString &type, const QString &precision, const QString &scale)
{
    // For example, ("NUMERIC", "10", "2") gives "NUMERIC(10,2)"; empty parts are not checked.
    return type + QLatin1Char('(') + precision + QLatin1Char(',') + scale + QLatin1Char(')');
}

QString TypeWithLength(const QString &type, const QString &length)
{
    return type + QLatin1Char('(') + length + QLatin1Char(')');
}

void AppendIndexColumn(QStringList &indexColumns, const QString &index, const QString &column)
{
    // Columns are comma-joined in the order their rows arrive, so index idx given a and then b
    // holds "a,b".
    const QString current = StringsValue(indexColumns, index);
    SetStringsValue(indexColumns, index, current.isEmpty() ? column : current + QLatin1Char(',') + column);
}

TCatalogParams SchemaTableParams(const QString &schema, const QString &table)
{
    return {{QStringLiteral("schema"), schema}, {QStringLiteral("table"), table}};
}

void AddIndexRow(TTableInfo &info, const QString &index, const QString &column, bool primaryKey, bool unique)
{
    // Primary-key rows only mark the column with "-1" and never enter IndexColumns or IndexKinds;
    // for other rows each one rewrites the index's kind, so the last row decides it.
    if (primaryKey) {
        SetStringsValue(info.PrimaryKeys, column, QStringLiteral("-1"));
        return;
    }
    AppendIndexColumn(info.IndexColumns, index, column);
    SetStringsValue(info.IndexKinds, index, unique ? QStringLiteral("UNIQUE") : QStringLiteral("NON_UNIQUE"));
}

namespace {
QString typeTextOf(const TCatalogRows &columns, int r, const TColumnTypeRule &typeText)
{
    return typeText(columns.Text(r, QStringLiteral("DATA_TYPE")), columns.Text(r, QStringLiteral("NUMERIC_PRECISION")),
                    columns.Text(r, QStringLiteral("NUMERIC_SCALE")),
                    columns.Text(r, QStringLiteral("CHARACTER_MAXIMUM_LENGTH")), r);
}
}

void ReadInformationSchemaColumns(TTableInfo &info, const TCatalogRows &columns, const TColumnTypeRule &typeText)
{
    // Column names are appended in row order without checking for duplicates. NotNulls is "-1"
    // only when IS_NULLABLE is exactly "NO" and "0" otherwise.
    for (int r = 0; r < columns.Count(); ++r) {
        const QString name = columns.Text(r, QStringLiteral("COLUMN_NAME"));
        info.FieldNames << name;
        SetStringsValue(info.FieldTypes, name, typeTextOf(columns, r, typeText));
        SetStringsValue(info.NotNulls, name,
                        columns.Text(r, QStringLiteral("IS_NULLABLE")) == QLatin1String("NO") ? QStringLiteral("-1")
                                                                                              : QStringLiteral("0"));
        SetStringsValue(info.DefaultValues, name, columns.Text(r, QStringLiteral("COLUMN_DEFAULT")));
    }
}

TTableInfo CatalogTableInfo(TUniConnection *connection, const QString &schema, const QString &table,
                            const QString &columnsSql, const QString &indexesSql, const TIndexRowNames &names,
                            const TColumnTypeRule &typeText)
{
    TTableInfo info(schema, table);
    // Both queries get the schema and table as the :schema and :table parameters; names says which
    // index-result columns hold the index, the column and the two flags.
    ReadInformationSchemaColumns(info, TCatalogQuery::Run(connection, columnsSql, SchemaTableParams(schema, table)),
                                 typeText);
    const TCatalogRows indexes = TCatalogQuery::Run(connection, indexesSql, SchemaTableParams(schema, table));
    for (int r = 0; r < indexes.Count(); ++r)
        AddIndexRow(info, indexes.Text(r, names.index), indexes.Text(r, names.column),
                    indexes.Boolean(r, names.primaryKey), indexes.Boolean(r, names.unique));
    return info;
}

// Gives the same per-column type text as ReadInformationSchemaColumns, keyed by column name,
// without building a TTableInfo.
QStringList InformationSchemaFieldTypes(const TCatalogRows &columns, const TColumnTypeRule &typeText)
{
    QStringList list;
    for (int r = 0; r < columns.Count(); ++r)
        SetStringsValue(list, columns.Text(r, QStringLiteral("COLUMN_NAME")), typeTextOf(columns, r, typeText));
    return list;
}

namespace {
std::function<void(const QString &)> &logSink()
{
    static std::function<void(const QString &)> sink;
    return sink;
}
}

void CatalogLog(const QString &text)
{
    // The sink and the global logger each receive the text when present, and neither one is
    // required.
    if (logSink())
        logSink()(text);
    if (TLogger *logger = TLog::GlobalLogger())
        logger->LogInfo(text);
}

void SetCatalogLogSink(std::function<void(const QString &)> sink)
{
    logSink() = std::move(sink);
}
