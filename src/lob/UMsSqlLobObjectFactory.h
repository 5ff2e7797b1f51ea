#pragma once
// SQL Server imports need explicit identity inserts.
#include "lob/ULobObjectFactory.h"

class TMsSqlLobObjectFactory : public TLobObjectFactory {
public:
    TLobImporter *CreateImporter(TUniConnection *connection) override;
};
