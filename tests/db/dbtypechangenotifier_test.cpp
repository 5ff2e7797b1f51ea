// The type chosen in the logon window reaches both proxies.
#include "db/UDBObjectFactory.h"
#include "lob/UQuorvaneDBTypeChangeNotifier.h"
#include "lob/UMultipleProxyLobObjectFactory.h"

#include <gtest/gtest.h>

TEST(DBTypeChangeNotifier, SetsTheChosenTypeOnBothProxies)
{
    TMultipleProxyDBObjectFactory db;
    TMultipleProxyLobObjectFactory lob;
    TQuorvaneDBTypeChangeNotifier notifier;
    notifier.SetDBObjectFactory(&db);
    notifier.SetLobObjectFactory(&lob);
    TDBTypeChangeNotifier &base = notifier;
    for (const QString &name : {QStringLiteral("SQL Server"), QStringLiteral("MySQL"), QStringLiteral("DBF")}) {
        base.DBTypeChanged(name);
        EXPECT_EQ(db.GetDBType(), name);
        EXPECT_EQ(lob.DBType, name);
    }
    // The base observer does nothing.
    TDBTypeChangeNotifier plain;
    plain.DBTypeChanged(QStringLiteral("Oracle"));
    EXPECT_EQ(db.GetDBType(), QStringLiteral("DBF"));
}
