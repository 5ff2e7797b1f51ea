#pragma once
#include "lob/UCmdLineProcessor.h"

class TDBObjectFactory;

// Logs on and runs a task file or an SQL file.
class TLobCmdLineProcessor : public TCmdLineProcessor {
public:
    TDBObjectFactory *DBFactory = nullptr; // not owned
    void SetDBFactory(TDBObjectFactory *factory) { DBFactory = factory; }
};
