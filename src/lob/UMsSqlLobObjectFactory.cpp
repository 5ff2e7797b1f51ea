/*
 * Gives SQL Server the importer that handles identity name columns.
 */
#include "lob/UMsSqlLobObjectFactory.h"

#include "lob/UMsSqlLobImporter.h"

TLobImporter *TMsSqlLobObjectFactory::CreateImporter(TUniConnection *connection)
{
    return new TMsSqlLobImporter(connection);
}
