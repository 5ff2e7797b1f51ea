#pragma once
// Makes the importer and exporter for one database type.
#include "platform/TObject.h"

class TLobObjectFactory : public TObject {
public:
    TLobObjectFactory() = default;
};
