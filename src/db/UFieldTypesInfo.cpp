/*
 * Finds the columns of a query or table without fetching data and sorts them into LOB and other
 * columns. TQueryFieldTypesInfo owns one forward-only query and fills the three lists from its
 * fields. TTableFieldTypesInfo builds a "where 1=0" select on the qualified table name and runs it
 * through a temporary TQueryFieldTypesInfo, then copies the lists. On SQLite it adds a rowid
 * column when the table has one.
 */
#include "db/UFieldTypesInfo.h"

#include "db/UDBDictionary.h"
#include "db/UDBObjectFactory.h"
#include "db/UTaskTableName.h"
#include "platform/dac/UniQuery.h"

void TFieldTypesInfo::Clear()
{
    AllFields.clear();
    LobFields.clear();
    OtherFields.clear();
}

// Only the field list is read, so a forward-only query fetching one row at a time is enough.
TQueryFieldTypesInfo::TQueryFieldTypesInfo() : m_query(std::make_unique<TUniQuery>())
{
    m_query->SetUniDirectional(true);
    m_query->SetFetchRows(1);
}

TQueryFieldTypesInfo::~TQueryFieldTypesInfo() = default;

void TQueryFieldTypesInfo::SetConnection(TUniConnection *connection)
{
    m_query->SetConnection(connection);
}

void TQueryFieldTypesInfo::LoadFromSQL(const QString &sql)
{
    // Cleared first: when Open throws, the lists stay empty rather than holding the previous
    // result.
    Clear();
    m_query->SetSQL(sql);
    m_query->Open();
    for (int i = 0; i < m_query->FieldCount(); ++i) {
        const TUniField &field = m_query->Fields()[i];
        AllFields << field.FieldName();
        if (field.IsBlob())
            LobFields << field.FieldName();
        else
            OtherFields << field.FieldName();
    }
    m_query->Close();
}

namespace {

// Looks in both the main and the temporary catalog, by name alone; no row means not a view.
bool isSqliteView(TUniConnection *connection, const QString &table)
{
    TUniQuery q(connection);
    q.SetSQL(QStringLiteral("select type from (select name, type from sqlite_master union all "
                            "select name, type from sqlite_temp_master) where name = :name"));
    q.ParamByName(QStringLiteral("name")).SetAsString(table);
    q.Open();
    return !q.Eof() && q.Fields()[0].AsString() == u"view";
}

} // namespace

void TTableFieldTypesInfo::LoadFromTable(TUniConnection *connection, TDBDictionary *dictionary, const QString &schema,
                                         const QString &table)
{
    Clear();
    TQueryFieldTypesInfo query;
    query.SetConnection(connection);
    // The columns of the table a run on this name would use.
    const QString from =
        QStringLiteral(" from ") + TaskTableName::Qualified(*dictionary, schema, table) + QStringLiteral(" where 1=0");
    if (connection->ProviderName().toLower() == u"sqlite") {
        // Views and WITHOUT ROWID tables have no usable rowid: then the
        // columns alone. The alias keeps the name "rowid" when a column of
        // the table stands in for it.
        if (isSqliteView(connection, table)) {
            query.LoadFromSQL(QStringLiteral("select *") + from);
        } else {
            // An EDatabaseError from the server on this select is taken as the cue to read the
            // columns alone.
            try {
                query.LoadFromSQL(QStringLiteral("select *,rowid as rowid") + from);
            } catch (const EDatabaseError &) {
                query.LoadFromSQL(QStringLiteral("select *") + from);
            }
        }
    } else {
        query.LoadFromSQL(QStringLiteral("select *") + from);
    }
    AllFields = query.AllFields;
    LobFields = query.LobFields;
    OtherFields = query.OtherFields;
}

// Throws when no factory is set, and EDatabaseError when the factory has no connection or
// dictionary.
void TTableFieldTypesInfo::LoadFromTable(const QString &schema, const QString &table)
{
    if (!m_factory)
        throw Exception(QStringLiteral("No database object factory is set for the field list"));
    TUniConnection *connection = m_factory->GetConnection();
    TDBDictionary *dictionary = m_factory->GetDBDictionary();
    if (!connection || !dictionary)
        throw EDatabaseError(QStringLiteral("No database connection for the field list"));
    LoadFromTable(connection, dictionary, schema, table);
}
