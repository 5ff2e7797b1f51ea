#include "lob/UVarnellSettings.h"

#include "platform/UIniFile.h"
#include "shell/USystemUtil.h"

#include <QDir>
#include <QFileInfo>

bool UseLobValueAsName = false;

namespace {
const QString kSection = QStringLiteral("Export");
const QString kKey = QStringLiteral("UseLobValueAsName");
}

QString GetConfigIniFile()
{
    return QDir(GetAppDataSubFolder(QStringLiteral("Quorvane"))).filePath(QStringLiteral("config.ini"));
}

void LoadExportSettings()
{
    const QString file = GetConfigIniFile();
    if (QFileInfo::exists(file))
        UseLobValueAsName = TIniFile(file).ReadBool(kSection, kKey, false);
}

void SaveExportSettings()
{
    TIniFile(GetConfigIniFile()).WriteBool(kSection, kKey, UseLobValueAsName);
}
