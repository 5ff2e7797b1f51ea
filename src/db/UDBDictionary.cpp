/*
 * Answers metadata questions for a connection by opening metadata kinds of the data-access layer
 * with name=value restrictions and turning each row into TTableInfo entries or name lists.
 * SetConnection must come first: it stores the connection and builds the dialect helper that
 * quoting and qualified names go to. GetTableInfo chains GetColumns with the virtual GetIndexes
 * and GetConstraints, so subclasses can replace those steps. The base leaves several questions to
 * subclasses by throwing EAbstractError. TUniDBDictionary answers tables, views and the
 * description from the generic "Tables" kind.
 */
#include "db/UDBDictionary.h"

#include "db/UCatalogQuery.h"
#include "db/UDBHelper.h"
#include "db/UDBObjectFactory.h"
#include "db/UDBUtil.h"
#include "platform/UStrings.h"
#include "platform/dac/UniMetaData.h"
#include "platform/dac/UniQuery.h"
#include "shell/ULog.h"
#include "shell/ULogger.h"

namespace {

// Writes only when a global logger exists; with none the text is dropped.
void logInfo(const QString &text)
{
    if (TLogger *logger = TLog::GlobalLogger())
        logger->LogInfo(text);
}

// Chooses which list of length-carrying types applies: GetColumns uses TableInfo and
// GetDBFieldTypes uses FieldTypes.
enum class LengthRule { TableInfo, FieldTypes };

// The type text of one "Columns" row.
QString typeText(const TUniMetaData &md, LengthRule rule)
{
    const QString t = md.FieldByName(QStringLiteral("DATA_TYPE")).AsString().toLower();
    // Decimal types take precision and scale under either rule, and an empty scale becomes 0:
    // precision 10 with an empty scale gives "numeric(10,0)".
    if (t == u"decimal" || t == u"numeric") {
        const QString p = md.FieldByName(QStringLiteral("DATA_PRECISION")).AsString();
        const QString s = md.FieldByName(QStringLiteral("DATA_SCALE")).AsString();
        // Without a declared precision the bare name is the declaration.
        if (p.isEmpty())
            return t;
        return t + u'(' + p + u',' + (s.isEmpty() ? QStringLiteral("0") : s) + u')';
    }
    static const QStringList tableInfoLengths = {QStringLiteral("varchar"),    QStringLiteral("nvarchar"),
                                                 QStringLiteral("varchar2"),   QStringLiteral("nvarchar2"),
                                                 QStringLiteral("vargraphic"), QStringLiteral("varbinary")};
    static const QStringList fieldTypeLengths = {QStringLiteral("varchar"),    QStringLiteral("nvarchar"),
                                                 QStringLiteral("char"),       QStringLiteral("nchar"),
                                                 QStringLiteral("vargraphic"), QStringLiteral("varbinary")};
    const QString length = md.FieldByName(QStringLiteral("DATA_LENGTH")).AsString();
    // Under TableInfo, varchar2 and nvarchar2 also take a length, and a length of -1 becomes MAX,
    // so varchar with -1 gives "varchar(MAX)"; char and nchar take a plain length.
    if (rule == LengthRule::TableInfo) {
        if (tableInfoLengths.contains(t)) {
            if (length.isEmpty())
                return t;
            return t + u'(' + (length == u"-1" ? QStringLiteral("MAX") : length) + u')';
        }
        if (t == u"char" || t == u"nchar")
            return length.isEmpty() ? t : t + u'(' + length + u')';
        return t;
    }
    // Under FieldTypes, -1 stays as it is and varchar2 gets no length: varchar with -1 gives
    // "varchar(-1)".
    if (fieldTypeLengths.contains(t))
        return length.isEmpty() ? t : t + u'(' + length + u')';
    return t;
}

} // namespace

bool MetaDataTextToBool(const QString &text)
{
    // The text is trimmed, then true/false match in any case, and anything else must parse as a
    // number: " -1 " reads true, while "0" and non-numeric text read false.
    const QString t = text.trimmed();
    if (t.compare(u"true", Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(u"false", Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double n = t.toDouble(&ok);
    return ok && n != 0;
}

// ---- TDBDictionary --------------------------------------------------------------

TDBDictionary::TDBDictionary() = default;
TDBDictionary::~TDBDictionary() = default;

void TDBDictionary::SetConnection(TUniConnection *connection)
{
    m_connection = connection;
    // The helper is replaced on every call. With no connection the factory gets an empty provider
    // name, and the new helper is given the connection either way.
    m_helper.reset(TDBObjectFactory::CreateDBHelper(connection ? connection->ProviderName() : QString()));
    m_helper->SetConnection(connection);
}

QString TDBDictionary::GetProviderName() const
{
    return m_connection ? m_connection->ProviderName() : QString();
}

bool TDBDictionary::SupportsSchemas() const
{
    // Without a connection the provider name is empty, so schemas count as supported.
    const QString p = GetProviderName().toLower();
    return p != u"access" && p != u"sqlite" && p != u"dbf";
}

QString TDBDictionary::GetDatabaseName() const
{
    return m_connection ? m_connection->Database() : QString();
}

QString TDBDictionary::QuoteName(const QString &name) const
{
    return m_helper->QuoteIdentifier(name);
}

QString TDBDictionary::GetQualifiedName(const QString &schema, const QString &table) const
{
    return m_helper->GetQualifiedName(schema, table);
}

QString TDBDictionary::GetSelectAllSQL(const QString &schema, const QString &table) const
{
    return QStringLiteral("select * from ") + GetQualifiedName(schema, table);
}

QString TDBDictionary::GetExactQualifiedName(const QString &schema, const QString &table) const
{
    return m_helper->GetExactQualifiedName(schema, table);
}

QString TDBDictionary::GetExactSelectAllSQL(const QString &schema, const QString &table) const
{
    return QStringLiteral("select * from ") + GetExactQualifiedName(schema, table);
}

void TDBDictionary::ReadMetaData(const QString &kind, const QStringList &restrictions,
                                 const std::function<void(TUniMetaData &)> &row)
{
    TUniMetaData md(m_connection);
    md.SetMetaDataKind(kind);
    md.Restrictions().SetLines(restrictions);
    // Restrictions are set before Open, so they shape the rows Open returns.
    md.Open();
    for (; !md.Eof(); md.Next())
        row(md);
    // md is a local, so it is destroyed even if a callback throws; the explicit Close covers the
    // normal path.
    md.Close();
}

void TDBDictionary::GetColumns(const QString &schema, const QString &table, TTableInfo &info)
{
    QStringList r;
    // Names pass through GetMetaDataName so a subclass can adapt them for the catalog; the base
    // returns them unchanged.
    SetStringsValue(r, QStringLiteral("TABLE_SCHEMA"), GetMetaDataName(schema));
    SetStringsValue(r, QStringLiteral("TABLE_NAME"), GetMetaDataName(table));
    ReadMetaData(QStringLiteral("Columns"), r, [&info](TUniMetaData &md) {
        const QString name = md.FieldByName(QStringLiteral("COLUMN_NAME")).AsString();
        info.FieldNames << name;
        SetStringsValue(info.FieldTypes, name, typeText(md, LengthRule::TableInfo));
        // NULLABLE "0" stores "-1" for the column, and any other value, including an empty one,
        // stores "0".
        SetStringsValue(info.NotNulls, name,
                        md.FieldByName(QStringLiteral("NULLABLE")).AsString() == u"0" ? QStringLiteral("-1")
                                                                                      : QStringLiteral("0"));
        SetStringsValue(info.DefaultValues, name, md.FieldByName(QStringLiteral("DEFAULT_VALUE")).AsString());
    });
}

int TDBDictionary::GetRecordCount(const QString &sql)
{
    // A failed count is an unknown total (-1): the record loop then runs to
    // the end of the rows instead of stopping before the first.
    try {
        QString inner = sql.trimmed();
        // Trailing semicolons, with blanks between them, are stripped so the statement can sit
        // inside the subquery: "select * from t ; ;" becomes "select * from t".
        while (inner.endsWith(u';'))
            inner = inner.chopped(1).trimmed();
        TUniQuery q(m_connection);
        q.SetUniDirectional(true);
        q.SetFetchRows(1);
        // The line break keeps a trailing line comment from swallowing the ")".
        q.SetSQL(QStringLiteral("select count(1) from (") + inner + QStringLiteral("\n) a"));
        q.ExecuteText();
        // An empty result or one without columns is treated like a failure.
        if (q.Eof() || q.FieldCount() == 0)
            return -1;
        const qint64 n = q.Fields()[0].AsLargeInt();
        // A total above the int range clamps to INT_MAX instead of wrapping.
        return n > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : int(n);
    } catch (const Exception &) {
        return -1;
    }
}

void TDBDictionary::GetIndexes(const QString &schema, const QString &table, TTableInfo &info)
{
    QStringList r;
    SetStringsValue(r, QStringLiteral("TABLE_SCHEMA"), GetMetaDataName(schema));
    SetStringsValue(r, QStringLiteral("TABLE_NAME"), GetMetaDataName(table));
    // The first pass records each index's kind. UNIQUE goes through MetaDataTextToBool, so "1" and
    // "True" both mark a unique index.
    ReadMetaData(QStringLiteral("Indexes"), r, [&info](TUniMetaData &md) {
        const bool unique = MetaDataTextToBool(md.FieldByName(QStringLiteral("UNIQUE")).AsString());
        SetStringsValue(info.IndexKinds, md.FieldByName(QStringLiteral("INDEX_NAME")).AsString(),
                        unique ? QStringLiteral("UNIQUE") : QStringLiteral("NON_UNIQUE"));
    });
    QStringList rc;
    // This pass passes schema and table as given, without GetMetaDataName.
    SetStringsValue(rc, QStringLiteral("TABLE_SCHEMA"), schema);
    SetStringsValue(rc, QStringLiteral("TABLE_NAME"), table);
    ReadMetaData(QStringLiteral("IndexColumns"), rc, [&info](TUniMetaData &md) {
        // The columns of one index are appended in read order: idx=a, then idx=a,b.
        AppendIndexColumn(info.IndexColumns, md.FieldByName(QStringLiteral("INDEX_NAME")).AsString(),
                          md.FieldByName(QStringLiteral("COLUMN_NAME")).AsString());
    });
}

// The base adds no constraints; subclasses may fill them.
void TDBDictionary::GetConstraints(const QString &, const QString &, TTableInfo &) {}

QString TDBDictionary::GetMetaDataName(const QString &name)
{
    return name;
}

// The base has no answer to these questions; calling one on a dictionary that does not override it
// raises EAbstractError.
QString TDBDictionary::GetConnectionDescription()
{
    throw EAbstractError();
}

QStringList TDBDictionary::GetSchemas()
{
    throw EAbstractError();
}

QString TDBDictionary::GetDefaultSchema()
{
    throw EAbstractError();
}

QStringList TDBDictionary::GetTables(const QString &)
{
    throw EAbstractError();
}

QStringList TDBDictionary::GetViews(const QString &)
{
    throw EAbstractError();
}

QStringList TDBDictionary::GetDBFieldTypes(const QString &schema, const QString &table)
{
    logInfo(QStringLiteral("TDBDictionary.GetDBFieldTypes: ") + GetMetaDataName(schema) + u'.'
            + GetMetaDataName(table));
    QStringList r;
    SetStringsValue(r, QStringLiteral("TABLE_SCHEMA"), GetMetaDataName(schema));
    SetStringsValue(r, QStringLiteral("TABLE_NAME"), GetMetaDataName(table));
    QStringList list;
    // Unlike GetColumns, this fills only column=type lines and uses the FieldTypes length rule.
    ReadMetaData(QStringLiteral("Columns"), r, [&list](TUniMetaData &md) {
        SetStringsValue(list, md.FieldByName(QStringLiteral("COLUMN_NAME")).AsString(),
                        typeText(md, LengthRule::FieldTypes));
    });
    return list;
}

std::unique_ptr<TTableInfo> TDBDictionary::GetTableInfo(const QString &schema, const QString &table)
{
    logInfo(QStringLiteral("TDBDictionary.GetTableInfo: ") + GetMetaDataName(schema) + u'.' + GetMetaDataName(table));
    // Columns, then indexes, then constraints each add to the same info.
    auto info = std::make_unique<TTableInfo>(schema, table);
    GetColumns(schema, table, *info);
    GetIndexes(schema, table, *info);
    GetConstraints(schema, table, *info);
    return info;
}

QStringList TDBDictionary::GetUniqueIndexFields(const QString &schema, const QString &table)
{
    TTableInfo info(schema, table);
    GetIndexes(schema, table, info);
    QStringList result;
    // Only single-column unique indexes count: pk=UNIQUE with pk=id adds "id", while ux=UNIQUE
    // with ux=a,b is skipped because of its comma.
    for (const QString &line : std::as_const(info.IndexKinds)) {
        if (StringsValueOf(line) != u"UNIQUE")
            continue;
        const QString columns = StringsValue(info.IndexColumns, StringsName(line));
        if (!columns.contains(u','))
            result << columns;
    }
    return result;
}

// ---- TUniDBDictionary -------------------------------------------------------------

TUniQuery *TUniDBDictionary::CreateQuery()
{
    return new TUniQuery(Connection());
}

QStringList TUniDBDictionary::GetTableNames(const QString &schema, const QString &tableType)
{
    QStringList r;
    // TABLE_CATALOG limits the read to the connection's database. The schema goes through
    // GetMetaDataName; the table type does not.
    SetStringsValue(r, QStringLiteral("TABLE_CATALOG"), GetDatabaseName());
    SetStringsValue(r, QStringLiteral("TABLE_SCHEMA"), GetMetaDataName(schema));
    SetStringsValue(r, QStringLiteral("TABLE_TYPE"), tableType);
    QStringList names;
    ReadMetaData(QStringLiteral("Tables"), r,
                 [&names](TUniMetaData &md) { names << md.FieldByName(QStringLiteral("TABLE_NAME")).AsString(); });
    return names;
}

QString TUniDBDictionary::GetConnectionDescription()
{
    // Without a connection the description is empty instead of raising.
    return Connection() ? ::GetConnectionDescription(Connection()) : QString();
}

QStringList TUniDBDictionary::GetTables(const QString &schema)
{
    // Tables and views differ only in the TABLE_TYPE restriction.
    return GetTableNames(schema, QStringLiteral("TABLE"));
}

QStringList TUniDBDictionary::GetViews(const QString &schema)
{
    return GetTableNames(schema, QStringLiteral("VIEW"));
}
