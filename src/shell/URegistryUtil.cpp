#include "shell/URegistryUtil.h"
#include "platform/URegistry.h"

QString ReadRegString(const QString &key, const QString &name)
{
    try {
        TRegistry reg;
        if (!reg.OpenKey(key, true))
            return QString();
        if (reg.ValueExists(name))
            return reg.ReadString(name);
        reg.WriteString(name, QString());
    } catch (const Exception &) {
        // A store that cannot be written still reads as empty.
    }
    return QString();
}

void WriteRegString(const QString &key, const QString &name, const QString &value)
{
    try {
        TRegistry reg;
        if (reg.OpenKey(key, true))
            reg.WriteString(name, value);
    } catch (const Exception &) {
    }
}

QString ReadUserRegString(const QString &key, const QString &name)
{
    return ReadRegString(key, name);
}
