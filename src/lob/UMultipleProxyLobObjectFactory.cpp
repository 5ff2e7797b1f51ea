/*
 * Holds one LOB factory per database type, in the order they are registered, and forwards
 * image-index and importer requests to the factory whose name matches DBType. CreateExporter is
 * not virtual, so it is never forwarded.
 */
#include "lob/UMultipleProxyLobObjectFactory.h"

#include "lob/UMsSqlLobObjectFactory.h"
#include "lob/UOracleLobObjectFactory.h"
#include "platform/Exceptions.h"

TMultipleProxyLobObjectFactory::TMultipleProxyLobObjectFactory()
{
    Add(QStringLiteral("Access"), new TLobObjectFactory);
    Add(QStringLiteral("DB2"), new TLobObjectFactory);
    Add(QStringLiteral("MySQL"), new TLobObjectFactory);
    Add(QStringLiteral("PostgreSQL"), new TLobObjectFactory);
    Add(QStringLiteral("SQLite"), new TLobObjectFactory);
    Add(QStringLiteral("ODBC"), new TLobObjectFactory);
    Add(QStringLiteral("SQL Server"), new TMsSqlLobObjectFactory);
    Add(QStringLiteral("Oracle"), new TOracleLobObjectFactory);
    Add(QStringLiteral("DBF"), new TLobObjectFactory);
    // The first name registered, "Access", is current until SetDBType is called.
    SetDBType(m_typeNames.first());
}

TMultipleProxyLobObjectFactory::~TMultipleProxyLobObjectFactory() = default;

void TMultipleProxyLobObjectFactory::Add(const QString &name, TLobObjectFactory *factory)
{
    m_typeNames << name;
    // Names and factories are appended together, so m_typeNames[k] belongs to m_factories[k]; the
    // vector owns each factory.
    m_factories.emplace_back(factory);
}

void TMultipleProxyLobObjectFactory::SetDBType(const QString &name)
{
    DBType = name;
}

TLobObjectFactory *TMultipleProxyLobObjectFactory::GetCurrentFactory() const
{
    // A linear case-insensitive search where the first match wins. For example, "sqlite" finds
    // index 4, while an unknown name leaves i at -1 and raises an error.
    int i = -1;
    for (int k = 0; k < m_typeNames.size() && i < 0; ++k)
        if (m_typeNames[k].compare(DBType, Qt::CaseInsensitive) == 0)
            i = k;
    if (i < 0)
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(i));
    return m_factories[size_t(i)].get();
}

QString TMultipleProxyLobObjectFactory::GetLobImageIndex(TFieldType fieldType)
{
    return GetCurrentFactory()->GetLobImageIndex(fieldType);
}

TLobImporter *TMultipleProxyLobObjectFactory::CreateImporter(TUniConnection *connection)
{
    return GetCurrentFactory()->CreateImporter(connection);
}
