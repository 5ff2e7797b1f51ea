/*
 * Checks that the export settings persist in a per-user config.ini under the home folder. Saving
 * writes UseLobValueAsName as 1 or 0 in an [Export] section and keeps the other sections. Loading
 * reads it back, leaves the value alone when there is no file, and gives false when the key is
 * missing. The tests share the one file and the global value, so each removes the file first.
 */
#include "lob/UVarnellSettings.h"
#include "platform/UIniFile.h"
#include "support/TestEnv.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {
using testenv::readFile;
}

TEST(ExportSettings, FileBelowPerUserFolder)
{
    const QString file = GetConfigIniFile();
    EXPECT_TRUE(file.startsWith(testenv::homeDir())) << file.toStdString();
    EXPECT_TRUE(file.endsWith(QStringLiteral("/Quorvane/config.ini"))) << file.toStdString();
}

TEST(ExportSettings, SaveWritesOneOrZeroAndKeepsOtherSections)
{
    const QString file = GetConfigIniFile();
    // Start from a known file so no earlier test's content can satisfy the checks.
    QFile::remove(file);
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[DBImport]\r\nDefaultFieldType=blob\r\n");
    }
    UseLobValueAsName = true;
    SaveExportSettings();
    const QByteArray text = readFile(file);
    EXPECT_TRUE(text.contains("[DBImport]\r\nDefaultFieldType=blob\r\n")) << text.constData();
    EXPECT_TRUE(text.contains("[Export]\r\nUseLobValueAsName=1\r\n")) << text.constData();

    // Clearing the value first proves that true came from the file, not from memory.
    UseLobValueAsName = false;
    LoadExportSettings();
    EXPECT_TRUE(UseLobValueAsName);

    UseLobValueAsName = false;
    SaveExportSettings();
    EXPECT_TRUE(readFile(file).contains("UseLobValueAsName=0")) << readFile(file).constData();
    UseLobValueAsName = true;
    LoadExportSettings();
    EXPECT_FALSE(UseLobValueAsName);
}

TEST(ExportSettings, MissingFileLeavesValueAloneMissingKeyGivesFalse)
{
    QFile::remove(GetConfigIniFile());
    UseLobValueAsName = true;
    LoadExportSettings();
    EXPECT_TRUE(UseLobValueAsName) << "no file: the value in memory stays";
    // Loading must not create the file.
    EXPECT_FALSE(QFileInfo::exists(GetConfigIniFile()));

    ASSERT_TRUE(testenv::writeFile(GetConfigIniFile(), "[Export]\r\nOther=1\r\n"));
    LoadExportSettings();
    EXPECT_FALSE(UseLobValueAsName) << "a file without the key: False";
    QFile::remove(GetConfigIniFile());
}
