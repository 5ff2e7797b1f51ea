/*
 * Keeps the DB2 CLI driver folder under one per-user setting. On configuration it puts the
 * folder's bin subfolder on the user's search path, then stores the folder.
 */
#include "db/adapters/db2/UDB2Util.h"

#include "shell/URegistryUtil.h"
#include "shell/USystemUtil.h"

#include <QDir>

namespace {
const char *const kKey = "Software\\Kelvaron\\DB2List";
const char *const kValue = "CLIDriverFolder";
}

QString LoadCLIDriverFolder()
{
    return ReadRegString(QString::fromLatin1(kKey), QString::fromLatin1(kValue));
}

void SaveCLIDriverFolder(const QString &folder)
{
    WriteRegString(QString::fromLatin1(kKey), QString::fromLatin1(kValue), folder);
}

QString CLIDriverFolderMissingMessage()
{
    return QStringLiteral("Please enter DB2 CLI driver folder.");
}

bool ConfigureCLIDriverFolder(const QString &folder, QString *error)
{
    const QString trimmed = folder.trimmed();
    // A folder made only of blanks trims to empty and is refused like an empty one.
    if (trimmed.isEmpty()) {
        if (error)
            *error = CLIDriverFolderMissingMessage();
        return false;
    }
    // Blanks around a typed folder would put a path that does not exist on
    // the search path.
    AddToUserPath(QDir(trimmed).filePath(QStringLiteral("bin")));
    SaveCLIDriverFolder(folder);
    return true;
}
