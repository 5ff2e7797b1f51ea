/*
 * Found values are cut to MaxValueLength characters, while a missing key's default is returned
 * uncut.
 */
#include "shell/UMyIniFile.h"

QString TMyIniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue) const
{
    QString value;
    if (!FindValue(section, key, value))
        return defaultValue;
    if (value.size() > MaxValueLength)
        value.truncate(MaxValueLength);
    return value;
}
