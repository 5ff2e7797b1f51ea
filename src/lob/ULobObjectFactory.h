#pragma once
// Makes the importer and the exporter for one database type and tells the SQL
// window which picture a LOB cell shows.
#include "platform/TObject.h"
#include "platform/dac/DacFieldTypes.h"

#include <QString>

class TLobImporter;
class TLobExporter;
class TUniConnection;

class TLobObjectFactory : public TObject {
public:
    TLobObjectFactory() = default;
    ~TLobObjectFactory() override = default;

    // "5" for ftMemo, "1" for every other type.
    virtual QString GetLobImageIndex(TFieldType fieldType);
    // A new importer on the connection, owned by the caller.
    virtual TLobImporter *CreateImporter(TUniConnection *connection);
    // A new exporter on the connection, owned by the caller; the same for
    // every database type.
    TLobExporter *CreateExporter(TUniConnection *connection);
};
