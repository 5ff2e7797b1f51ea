// The DB2 version reader, on an SQLite database that carries a
// sysibm.sysversions table of its own (an attached database named sysibm).
#include "db/adapters/db2/UDB2RecordCounter.h"
#include "platform/dac/UniConnection.h"
#include "support/TestEnv.h"

#include <QFile>
#include <gtest/gtest.h>

TEST(DB2RecordCounter, VersionSixIsReadOnceAndFailuresCountAsNotSix)
{
    const QString dir = testenv::makeTempDir("db2v");
    QFile(dir + "/main.db").open(QIODevice::WriteOnly);
    TUniConnection c("SQLite");
    c.SetDatabase(dir + "/main.db");
    c.Connect();

    {
        TDB2RecordCounter counter;
        counter.SetConnection(&c);
        EXPECT_FALSE(counter.IsVersion6()) << "no sysversions table: not version 6";
        EXPECT_EQ(counter.VersionNumber, QString());
    }

    c.ExecSQL("attach database '" + dir + "/sysibm.db' as sysibm");
    c.ExecSQL("create table sysibm.sysversions (VERSIONNUMBER varchar(20))");
    c.ExecSQL("insert into sysibm.sysversions values ('6010700')");
    TDB2RecordCounter six;
    six.SetConnection(&c);
    EXPECT_TRUE(six.IsVersion6());
    EXPECT_EQ(six.VersionNumber, "6010700");

    // Read at most once per object while the read succeeds.
    c.ExecSQL("update sysibm.sysversions set VERSIONNUMBER = '11050800'");
    EXPECT_TRUE(six.IsVersion6());
    TDB2RecordCounter eleven;
    eleven.SetConnection(&c);
    EXPECT_FALSE(eleven.IsVersion6());
    EXPECT_EQ(eleven.VersionNumber, "11050800");
}
