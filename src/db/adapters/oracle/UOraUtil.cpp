/*
 * Finds the Oracle client's home, its TNS_ADMIN folder, tnsnames.ora and the SQL*Loader program.
 * Each value is read first from the environment variable of the same name. On Windows only, it is
 * then looked up under the HKEY_LOCAL_MACHINE Oracle keys. ReadOracleHomeValueFrom works on any
 * TOracleRegistryView, and the Windows build passes it a view over those keys.
 */
#include "db/adapters/oracle/UOraUtil.h"

#include <QDir>
#include <QFileInfo>
#include <QtGlobal>

#ifdef Q_OS_WIN
#include <QSettings>
#endif

// The search order is HOME0, then the last subkey whose upper-cased name starts with KEY, then
// every subkey in order. Example: with subkeys ALL_HOMES, KEY_A and KEY_B, and the value only in
// KEY_A, the KEY step tries KEY_B and finds nothing, and the loop then finds the value in KEY_A.
QString ReadOracleHomeValueFrom(const TOracleRegistryView &view, const QString &valueName)
{
    QString result = view.Value(QStringLiteral("HOME0"), valueName);
    if (!result.isEmpty())
        return result;

    const QStringList keys = view.SubKeys();
    QString candidate;
    for (const QString &key : keys)
        if (key.toUpper().startsWith(QLatin1String("KEY")))
            candidate = key;
    if (!candidate.isEmpty()) {
        result = view.Value(candidate, valueName);
        if (!result.isEmpty())
            return result;
    }
    for (const QString &key : keys) {
        result = view.Value(key, valueName);
        if (!result.isEmpty())
            return result;
    }
    return QString();
}

namespace {
#ifdef Q_OS_WIN
// Local-machine Oracle keys, read only; nothing is created.
class TWindowsOracleKeys : public TOracleRegistryView {
public:
    QString Value(const QString &key, const QString &name) const override
    {
        QSettings s(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\ORACLE\\") + key, QSettings::NativeFormat);
        return s.value(name).toString();
    }
    QStringList SubKeys() const override
    {
        QSettings s(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\ORACLE"), QSettings::NativeFormat);
        return s.childGroups();
    }
};
#endif
}

QString ReadOracleHomeValue(const QString &valueName)
{
    // The variable has the same name as the value, and its text is trimmed. An empty or blank
    // variable falls through to the next source.
    const QString fromEnv = qEnvironmentVariable(valueName.toLocal8Bit().constData()).trimmed();
    if (!fromEnv.isEmpty())
        return fromEnv;
#ifdef Q_OS_WIN
    return ReadOracleHomeValueFrom(TWindowsOracleKeys(), valueName);
#else
    return QString();
#endif
}

QString GetOracleHome()
{
    return ReadOracleHomeValue(QStringLiteral("ORACLE_HOME"));
}

QString GetTnsAdmin()
{
    return ReadOracleHomeValue(QStringLiteral("TNS_ADMIN"));
}

QString JoinPath(const QString &folder, const QString &name)
{
    // Example: JoinPath("/opt/ora", "x") gives /opt/ora/x. A folder of "/opt/ora/" gets no extra
    // slash, and an empty folder returns the name alone.
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')) || folder.endsWith(QDir::separator()))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

QString GetTnsNamesPath()
{
    const QString fileName = QStringLiteral("tnsnames.ora");
    const QString tnsAdmin = GetTnsAdmin();
    // TNS_ADMIN is used only when the file really exists there; otherwise the home's folders are
    // tried.
    if (!tnsAdmin.isEmpty()) {
        const QString path = JoinPath(tnsAdmin, fileName);
        if (QFileInfo(path).isFile())
            return path;
    }
    // Without a home there is no client folder to look in (the root of the
    // drive is not one).
    const QString home = GetOracleHome();
    if (home.isEmpty())
        return QString();
    // Both admin folders under the home are tried, in this order.
    for (const char *sub : {"network/admin", "net80/admin"}) {
        const QString path = JoinPath(JoinPath(home, QString::fromLatin1(sub)), fileName);
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}

bool IsSqlLoaderInstalled()
{
    const QString home = GetOracleHome();
    if (home.isEmpty())
        return false;
#ifdef Q_OS_WIN
    const QString exe = QStringLiteral("bin/sqlldr.exe");
#else
    const QString exe = QStringLiteral("bin/sqlldr");
#endif
    // The program counts as installed when that file exists in the home's bin folder.
    return QFileInfo(JoinPath(home, exe)).isFile();
}

QString TrimQuotedName(const QString &text)
{
    // Example: "A""B"C gives A"B, and the text after the closing quote is dropped. "AB has no
    // closing quote and comes back as "AB. Unquoted text is only trimmed.
    QString s = text.trimmed();
    if (!s.startsWith(QLatin1Char('"')))
        return s;
    // Standard dequoting: up to the closing quote, doubled quotes made single.
    // Without a closing quote the text stays as it is.
    QString out;
    int i = 1;
    while (i < s.size()) {
        if (s.at(i) == QLatin1Char('"')) {
            if (i + 1 < s.size() && s.at(i + 1) == QLatin1Char('"')) {
                out += QLatin1Char('"');
                i += 2;
                continue;
            }
            return out;
        }
        out += s.at(i);
        ++i;
    }
    return s;
}
