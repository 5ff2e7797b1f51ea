#include "db/UDBImportSettings.h"

#include "platform/UIniFile.h"
#include "shell/USystemUtil.h"

#include <QDir>
#include <QFileInfo>

namespace {

struct Settings {
    bool loaded = false;
    QString defaultFieldType;
};

Settings &settings()
{
    static Settings s;
    return s;
}

} // namespace

QString DBImportDefaultFieldType()
{
    Settings &s = settings();
    if (!s.loaded) {
        // Read on first use rather than in a static initialiser: by then the
        // per-user folders are set up (and tests have their private HOME).
        const QString file =
            QDir(GetAppDataSubFolder(QStringLiteral("Quorvane"))).filePath(QStringLiteral("config.ini"));
        s.defaultFieldType = QFileInfo::exists(file)
            ? TIniFile(file).ReadString(QStringLiteral("DBImport"), QStringLiteral("DefaultFieldType"), QString())
            : QString();
        s.loaded = true;
    }
    return s.defaultFieldType;
}

void ReloadDBImportSettings()
{
    settings().loaded = false;
}
