/*
 * Keeps one export preference in a global flag, read from an INI file on first use and written
 * back on demand. g_loaded is set by both the load and the save, so the file is read at most once
 * and never after a save has made the file match memory.
 */
#include "lob/UVarnellSettings.h"

#include "platform/UIniFile.h"
#include "shell/USystemUtil.h"

#include <QDir>
#include <QFileInfo>

bool UseLobValueAsName = false;

namespace {
bool g_loaded = false;
const QString kSection = QStringLiteral("Export");
const QString kKey = QStringLiteral("UseLobValueAsName");
}

QString GetConfigIniFile()
{
    return QDir(GetAppDataSubFolder(QStringLiteral("Quorvane"))).filePath(QStringLiteral("config.ini"));
}

bool GetUseLobValueAsName()
{
    if (!g_loaded)
        LoadExportSettings();
    return UseLobValueAsName;
}

void LoadExportSettings()
{
    // Set before the file is checked, so a missing file also counts as loaded and is not probed
    // again.
    g_loaded = true;
    const QString file = GetConfigIniFile();
    // With no file, the flag keeps its current value.
    if (QFileInfo::exists(file))
        UseLobValueAsName = TIniFile(file).ReadBool(kSection, kKey, false);
}

void SaveExportSettings()
{
    // After this write the file holds the in-memory value, so no reload is needed.
    g_loaded = true;
    TIniFile(GetConfigIniFile()).WriteBool(kSection, kKey, UseLobValueAsName);
}
