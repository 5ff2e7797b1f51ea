#pragma once
// Where the screenshot tests save their pictures: the folder
// scripts/screenshots.sh names, or under ctest a temporary one.
#include "support/TestEnv.h"

#include <QString>

inline QString screenshotFolder()
{
    const QString folder = qEnvironmentVariable("QV_SCREENSHOT_DIR");
    return folder.isEmpty() ? testenv::makeTempDir("screenshots") : folder;
}
