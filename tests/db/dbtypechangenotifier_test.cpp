// The type chosen in the logon window reaches both proxies.
#include "db/UDBObjectFactory.h"
#include "lob/UMultipleProxyLobObjectFactory.h"
#include "lob/UQuorvaneDBTypeChangeNotifier.h"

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
}

// Half or not wired, the notifier sets the type where it can and touches
// nothing else; the proxies then disagree, which the wiring must prevent.
TEST(DBTypeChangeNotifier, AProxyNotGivenIsLeftAlone)
{
    TMultipleProxyDBObjectFactory db;
    TMultipleProxyLobObjectFactory lob;
    db.SetDBType(QStringLiteral("Access"));
    lob.SetDBType(QStringLiteral("Access"));

    TQuorvaneDBTypeChangeNotifier dbOnly;
    dbOnly.SetDBObjectFactory(&db);
    dbOnly.DBTypeChanged(QStringLiteral("Oracle"));
    EXPECT_EQ(db.GetDBType(), QStringLiteral("Oracle"));
    EXPECT_EQ(lob.DBType, QStringLiteral("Access"));

    TQuorvaneDBTypeChangeNotifier lobOnly;
    lobOnly.SetLobObjectFactory(&lob);
    lobOnly.DBTypeChanged(QStringLiteral("DB2"));
    EXPECT_EQ(db.GetDBType(), QStringLiteral("Oracle"));
    EXPECT_EQ(lob.DBType, QStringLiteral("DB2"));

    TQuorvaneDBTypeChangeNotifier unconnected;
    unconnected.DBTypeChanged(QStringLiteral("SQLite"));
    EXPECT_EQ(db.GetDBType(), QStringLiteral("Oracle"));
    EXPECT_EQ(lob.DBType, QStringLiteral("DB2"));
}
