#pragma once
// Sets the database type chosen in the logon window on both proxies, the
// database objects and the LOB objects, so the two always agree.
#include "db/UDBTypeChangeNotifier.h"

class TMultipleProxyDBObjectFactory;
class TMultipleProxyLobObjectFactory;

class TQuorvaneDBTypeChangeNotifier : public TDBTypeChangeNotifier {
public:
    // Neither is owned.
    void SetDBObjectFactory(TMultipleProxyDBObjectFactory *factory) { m_dbFactory = factory; }
    void SetLobObjectFactory(TMultipleProxyLobObjectFactory *factory) { m_lobFactory = factory; }

    void DBTypeChanged(const QString &dbType) override;

private:
    TMultipleProxyDBObjectFactory *m_dbFactory = nullptr;
    TMultipleProxyLobObjectFactory *m_lobFactory = nullptr;
};
