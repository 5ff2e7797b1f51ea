#include "shell/URegistryUtil.h"
#include "platform/URegistry.h"

QString ReadRegString(const QString &key, const QString &name)
{
    TRegistry reg;
    if (!reg.OpenKey(key, true))
        return QString();
    if (reg.ValueExists(name))
        return reg.ReadString(name);
    // The empty value left behind is no one's setting: a store that cannot
    // take it still reads as empty (the store logs the failure).
    reg.WriteString(name, QString());
    return QString();
}

void WriteRegString(const QString &key, const QString &name, const QString &value)
{
    TRegistry reg;
    if (!reg.OpenKey(key, true))
        return;
    reg.WriteString(name, value);
    reg.Flush();
}

QString ReadUserRegString(const QString &key, const QString &name)
{
    return ReadRegString(key, name);
}
