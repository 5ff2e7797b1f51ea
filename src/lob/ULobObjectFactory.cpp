/*
 * Base LOB factory for most database types: ftMemo cells get image "5", all others "1", and the
 * caller owns each importer and exporter it creates.
 */
#include "lob/ULobObjectFactory.h"

#include "lob/ULobExporter.h"
#include "lob/ULobImporter.h"

QString TLobObjectFactory::GetLobImageIndex(TFieldType fieldType)
{
    return fieldType == ftMemo ? QStringLiteral("5") : QStringLiteral("1");
}

TLobImporter *TLobObjectFactory::CreateImporter(TUniConnection *connection)
{
    return new TLobImporter(connection);
}

TLobExporter *TLobObjectFactory::CreateExporter(TUniConnection *connection)
{
    return new TLobExporter(connection);
}
