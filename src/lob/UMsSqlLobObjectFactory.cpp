#include "lob/UMsSqlLobObjectFactory.h"

#include "lob/UMsSqlLobImporter.h"

TLobImporter *TMsSqlLobObjectFactory::CreateImporter()
{
    return new TMsSqlLobImporter();
}
