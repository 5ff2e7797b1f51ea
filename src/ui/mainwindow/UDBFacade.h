#pragma once
// The main window's view of the database: connected test and log-off.
#include "platform/TObject.h"

class TDBObjectFactory;

class TDBFacade : public TObject {
public:
    void SetDBFactory(TDBObjectFactory *factory) { m_factory = factory; }
    // Logs off; true when the logon then reports itself not connected.
    bool Logoff();
    bool IsConnected() const;

private:
    TDBObjectFactory *m_factory = nullptr;
};
