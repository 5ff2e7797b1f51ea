/*
 * Checks the connection string TAccessCreator builds and the failure of CreateAccessDatabase on
 * this machine. The provider follows the file extension in any letter case: .accdb gets the newer
 * provider, while .mdb or any other extension gets the older one. User ID and the database
 * password are appended only when a password is given, even with an empty user name.
 */
#include "db/adapters/access/UAccessCreator.h"
#include "db/adapters/access/UAccessUtil.h"
#include "platform/Exceptions.h"
#include "support/TestEnv.h"

#include <QFileInfo>
#include <gtest/gtest.h>

TEST(AccessCreator, ConnectionStringByExtensionAndPassword)
{
    struct Case {
        const char *file, *user, *password, *expected;
    };
    const Case cases[] = {
        {"/d/new.accdb", "admin", "", "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=/d/new.accdb"},
        {"/d/NEW.ACCDB", "", "pw",
         "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=/d/NEW.ACCDB;User ID=;Jet OLEDB:Database Password=pw"},
        {"/d/old.mdb", "admin", "secret",
         "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/d/old.mdb;User ID=admin;Jet OLEDB:Database Password=secret"},
        {"/d/other.dat", "admin", "", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/d/other.dat"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TAccessCreator(c.file, c.user, c.password).ConnectionString(), QString::fromUtf8(c.expected));
}

// The error must say why creation cannot happen and end with two blanks and the target path. No
// file may be left behind afterwards.
TEST(AccessCreator, CreatingAFileSaysWhyItCannotAndWritesNothing)
{
    const QString file = testenv::makeTempDir("acc") + "/new.accdb";
    try {
        CreateAccessDatabase(file, "admin", "");
        FAIL() << "no Access engine here";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().contains("Windows only")) << e.message().toStdString();
        EXPECT_TRUE(e.message().endsWith("  Access file: " + file)) << e.message().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(file));
}
