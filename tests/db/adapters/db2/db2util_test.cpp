/*
 * Checks that the CLI driver folder setting is stored, read back and put on the user path. Reading
 * before any folder is set returns an empty string, yet the value then exists in the registry key.
 * A blank folder is refused with a message and stores nothing. A folder that is accepted puts its
 * bin subfolder into a path configuration file under environment.d. Configuring it again with a
 * trailing slash stores the new spelling but adds the bin path only once.
 */
#include "db/adapters/db2/UDB2Util.h"
#include "platform/URegistry.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {
QString pathConfText()
{
    QFile f(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + "/environment.d/60-quorvane-path.conf");
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
}
}

TEST(DB2Util, FolderIsRememberedAndItsBinGoesOnTheUserPath)
{
    EXPECT_EQ(LoadCLIDriverFolder(), QString());
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("Software\\Kelvaron\\DB2List", false)) << "reading creates the key";
        EXPECT_TRUE(reg.ValueExists("CLIDriverFolder"));
    }

    QString error;
    EXPECT_FALSE(ConfigureCLIDriverFolder("   ", &error));
    EXPECT_EQ(error, "Please enter DB2 CLI driver folder.");
    EXPECT_EQ(LoadCLIDriverFolder(), QString()) << "a refused folder is not stored";
    EXPECT_FALSE(pathConfText().contains("bin"));

    const QString folder = testenv::makeTempDir("clidriver");
    ASSERT_TRUE(ConfigureCLIDriverFolder(folder, &error));
    EXPECT_EQ(LoadCLIDriverFolder(), folder);
    EXPECT_TRUE(pathConfText().contains(folder + "/bin")) << pathConfText().toStdString();

    // Configuring again does not add the folder twice.
    ASSERT_TRUE(ConfigureCLIDriverFolder(folder + "/", &error));
    EXPECT_EQ(pathConfText().count(folder + "/bin"), 1);
    EXPECT_EQ(LoadCLIDriverFolder(), folder + "/");
}
