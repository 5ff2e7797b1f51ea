/*
 * Loads and saves ShowLaunch as the inverse of a registry text.
 */
#include "ui/dialogs/UAppSettings.h"

#include "shell/URegistryUtil.h"

#include <QString>

namespace {
const QString kKey = QStringLiteral("Software\\Kelvaron\\Quorvane");
const QString kValue = QStringLiteral("NotShowLaunch");

// A Boolean text as the class library reads it; false when it is none.
bool textToBool(const QString &text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    bool ok = false;
    // "-1" reads as true, so ShowLaunch becomes false. "0", an empty or missing value, and any
    // other non-numeric text except "true" read as false, so the dialog stays shown.
    const double number = t.toDouble(&ok);
    return ok && number != 0;
}
}

bool TAppSettings::ShowLaunch = true;

void TAppSettings::Load()
{
    ShowLaunch = !textToBool(ReadRegString(kKey, kValue));
}

void TAppSettings::Save()
{
    WriteRegString(kKey, kValue, ShowLaunch ? QStringLiteral("0") : QStringLiteral("-1"));
}
