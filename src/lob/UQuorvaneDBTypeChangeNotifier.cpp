/*
 * Passes each type change to whichever of the two proxies is set.
 */
#include "lob/UQuorvaneDBTypeChangeNotifier.h"

#include "db/UDBObjectFactory.h"
#include "lob/UMultipleProxyLobObjectFactory.h"

void TQuorvaneDBTypeChangeNotifier::DBTypeChanged(const QString &dbType)
{
    if (m_dbFactory)
        m_dbFactory->SetDBType(dbType);
    if (m_lobFactory)
        m_lobFactory->SetDBType(dbType);
}
