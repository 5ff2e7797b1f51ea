/*
 * Builds and owns the live objects of one database type. The logon, which creates the connection,
 * comes first, then the dictionary and SQL executor bound to that connection, freed in reverse.
 * Static creators build adapter classes by name through TRttiUtil and pass ownership to the
 * caller. The proxy makes one factory per type name up front and forwards each getter to the
 * factory whose name matches the current type, ignoring case.
 */
#include "db/UDBObjectFactory.h"

#include "db/UDBDictionary.h"
#include "db/UDBHelper.h"
#include "db/UDBLogon.h"
#include "db/UDBLogonOption.h"
#include "db/USqlExecutor.h"
#include "db/UTableCreator.h"
#include "platform/dac/UniConnection.h"

TDBObjectFactory::TDBObjectFactory(const QString &dbType) : m_dbType(dbType)
{
    // The logon comes first because GetConnection reads the connection through it.
    m_logon.reset(CreateDBLogon(dbType));
    m_dictionary.reset(CreateDBDictionary(GetConnection()));
    m_sqlExecutor.reset(CreateSqlExecutor(GetConnection()));
}

TDBObjectFactory::~TDBObjectFactory()
{
    // Users of the connection first, the logon (which owns it) last.
    m_sqlExecutor.reset();
    m_dictionary.reset();
    m_logon.reset();
}

QString TDBObjectFactory::GetDBType() const
{
    return m_dbType;
}
TDBDictionary *TDBObjectFactory::GetDBDictionary() const
{
    return m_dictionary.get();
}
TDBLogon *TDBObjectFactory::GetDBLogon() const
{
    return m_logon.get();
}
TUniSqlExecutor *TDBObjectFactory::GetSqlExecutor() const
{
    return m_sqlExecutor.get();
}

TUniConnection *TDBObjectFactory::GetConnection() const
{
    TDBLogon *logon = GetDBLogon();
    // Null only without a logon, which is the proxy's case, since its own base objects stay empty.
    return logon ? logon->GetConnection() : nullptr;
}

TUniConnection *TDBObjectFactory::CreateConnection(const QString &dbType)
{
    auto *connection = new TUniConnection();
    // With the prompt off, the credentials come from the logon option alone.
    connection->SetLoginPrompt(false);
    connection->SetProviderName(GetProviderDisplayName(GetProviderKey(dbType)));
    return connection;
}

TDBLogon *TDBObjectFactory::CreateDBLogon(const QString &dbType)
{
    return new TDBLogon(dbType);
}

TDBDictionary *TDBObjectFactory::CreateDBDictionary(TUniConnection *connection)
{
    std::unique_ptr<TDBDictionary> dictionary(TRttiUtil::CreateObjectAs<TDBDictionary>(
        GetAdapterClassName(connection->ProviderName(), QStringLiteral("DBDictionary"))));
    dictionary->SetConnection(connection);
    return dictionary.release();
}

TUniSqlExecutor *TDBObjectFactory::CreateSqlExecutor(TUniConnection *connection)
{
    auto *executor = new TUniSqlExecutor();
    executor->SetConnection(connection);
    return executor;
}

TDBHelper *TDBObjectFactory::CreateDBHelper(const QString &providerName)
{
    return TRttiUtil::CreateObjectAs<TDBHelper>(GetAdapterClassName(providerName, QStringLiteral("DBHelper")));
}

TDBLogonOption *TDBObjectFactory::CreateDBLogonOption(const QString &dbType)
{
    return TRttiUtil::CreateObjectAs<TDBLogonOption>(GetAdapterClassName(dbType, QStringLiteral("DBLogonOption")));
}

TTableCreator *TDBObjectFactory::CreateTableCreator(const QString &dbType)
{
    return TRttiUtil::CreateObjectAs<TTableCreator>(GetAdapterClassName(dbType, QStringLiteral("TableCreator")));
}

// ---- proxy

TMultipleProxyDBObjectFactory::TMultipleProxyDBObjectFactory()
{
    // The names must be filled before the factories are built from them.
    FillDBTypeNames();
    // When one type fails to build, the list frees the ones made before it.
    CreateFactories();
    // The first name, "Access", is the current type at start.
    SetDBType(m_typeNames.first());
}

TMultipleProxyDBObjectFactory::~TMultipleProxyDBObjectFactory()
{
    FreeFactories();
}

void TMultipleProxyDBObjectFactory::FillDBTypeNames()
{
    m_typeNames = {QStringLiteral("Access"),     QStringLiteral("DB2"),    QStringLiteral("Sql Server"),
                   QStringLiteral("Mysql"),      QStringLiteral("ODBC"),   QStringLiteral("Oracle"),
                   QStringLiteral("PostgreSQL"), QStringLiteral("SQLite"), QStringLiteral("DBF")};
}

void TMultipleProxyDBObjectFactory::CreateFactories()
{
    for (const QString &name : m_typeNames)
        m_factories.emplace_back(name, std::make_unique<TDBObjectFactory>(name));
}

void TMultipleProxyDBObjectFactory::FreeFactories()
{
    // In list order, as they were made.
    for (auto &entry : m_factories)
        entry.second.reset();
    m_factories.clear();
}

TDBObjectFactory *TMultipleProxyDBObjectFactory::GetCurrentFactory() const
{
    for (qsizetype i = 0; i < m_typeNames.size(); ++i) {
        // The match ignores case, so "mysql" selects "Mysql"; the index check keeps a name without
        // a built factory from reading past the list.
        if (m_typeNames.at(i).compare(m_currentType, Qt::CaseInsensitive) == 0 && i < qsizetype(m_factories.size()))
            return m_factories.at(size_t(i)).second.get();
    }
    throw Exception(QStringLiteral("Unknown database type \"%1\"; expected one of: %2")
                        .arg(m_currentType, m_typeNames.join(QStringLiteral(", "))));
}

QString TMultipleProxyDBObjectFactory::GetDBType() const
{
    // The current type as stored by SetDBType, in the caller's spelling and case.
    return m_currentType;
}
TDBDictionary *TMultipleProxyDBObjectFactory::GetDBDictionary() const
{
    return GetCurrentFactory()->GetDBDictionary();
}
TDBLogon *TMultipleProxyDBObjectFactory::GetDBLogon() const
{
    return GetCurrentFactory()->GetDBLogon();
}
TUniSqlExecutor *TMultipleProxyDBObjectFactory::GetSqlExecutor() const
{
    return GetCurrentFactory()->GetSqlExecutor();
}
