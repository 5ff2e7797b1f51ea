#pragma once
// Oracle tells its long and large-object column kinds apart in the grid.
#include "lob/ULobObjectFactory.h"

class TOracleLobObjectFactory : public TLobObjectFactory {
public:
    // "4" LONG RAW (ftBlob), "3" LONG (ftMemo), "2" CLOB (ftOraClob), else "1".
    QString GetLobImageIndex(TFieldType fieldType) override;
};
