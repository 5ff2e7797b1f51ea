#include "lob/ULobObjectFactory.h"

#include "lob/ULobExporter.h"
#include "lob/ULobImporter.h"

QString TLobObjectFactory::GetLobImageIndex(TFieldType fieldType)
{
    return fieldType == ftMemo ? QStringLiteral("5") : QStringLiteral("1");
}

TLobImporter *TLobObjectFactory::CreateImporter()
{
    return new TLobImporter();
}

TLobExporter *TLobObjectFactory::CreateExporter()
{
    return new TLobExporter();
}
