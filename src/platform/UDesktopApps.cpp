/*
 * Finds the default desktop application for a MIME type by reading XDG files directly. xdgDirs
 * builds the search paths from the environment, falling back to the standard defaults.
 * DefaultDesktopApp reads the default and added groups of every mimeapps.list and the cache group
 * of every mimeinfo.cache, then tries candidate ids in precedence order. readDesktopEntry accepts
 * the first id whose .desktop file exists, is not hidden and has an Exec line. Every call rereads
 * the files, and nothing is cached.
 */
#include "platform/UDesktopApps.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMimeDatabase>
#include <QStringList>
#include <QTextStream>

namespace {

QStringList envDirs(const char *name, const QString &fallback)
{
    const QString value = qEnvironmentVariable(name);
    // An unset or empty variable takes the fallback; empty elements such as those from "a::b" are
    // dropped.
    QStringList dirs = (value.isEmpty() ? fallback : value).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return dirs;
}

QString envDir(const char *name, const QString &fallback)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

// The value lists of one group of an XDG key file: "key=a;b;" gives {a, b}.
// Keys keep their case and may hold "/" (MIME types), so QSettings is no help.
QHash<QString, QStringList> readGroup(const QString &file, const QString &group)
{
    QHash<QString, QStringList> out;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return out;
    QTextStream in(&f);
    bool inGroup = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Any header ends the current group; the group name must match exactly, case included.
            inGroup = line == QLatin1Char('[') + group + QLatin1Char(']');
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // eq <= 0 skips lines with no '=' and lines whose key is empty.
        if (!inGroup || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        // Within one file the first line for a key wins; later duplicates are ignored.
        if (!out.contains(key))
            out.insert(key, line.mid(eq + 1).trimmed().split(QLatin1Char(';'), Qt::SkipEmptyParts));
    }
    return out;
}

struct TXdgDirs {
    QStringList MimeAppsLists; // in the order they take precedence
    // Data home first, then each XDG_DATA_DIRS entry in order, each with "/applications" appended.
    QStringList ApplicationDirs;
};

TXdgDirs xdgDirs()
{
    const QString home = QDir::homePath();
    const QString configHome = envDir("XDG_CONFIG_HOME", home + QStringLiteral("/.config"));
    const QStringList configDirs = envDirs("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
    const QString dataHome = envDir("XDG_DATA_HOME", home + QStringLiteral("/.local/share"));
    const QStringList dataDirs = envDirs("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
    QStringList desktops;
    // Lowercased: XDG_CURRENT_DESKTOP "GNOME:Unity" gives gnome-mimeapps.list and
    // unity-mimeapps.list, tried before plain mimeapps.list in each directory.
    for (const QString &d : envDirs("XDG_CURRENT_DESKTOP", QString()))
        desktops << d.toLower();
    TXdgDirs out;
    const auto addLists = [&](const QString &dir) {
        for (const QString &d : desktops)
            out.MimeAppsLists << dir + QLatin1Char('/') + d + QStringLiteral("-mimeapps.list");
        out.MimeAppsLists << dir + QStringLiteral("/mimeapps.list");
    };
    // Order sets precedence: user config, then system config dirs, then the applications dirs.
    addLists(configHome);
    for (const QString &d : configDirs)
        addLists(d);
    out.ApplicationDirs << dataHome + QStringLiteral("/applications");
    for (const QString &d : dataDirs)
        out.ApplicationDirs << d + QStringLiteral("/applications");
    for (const QString &d : out.ApplicationDirs)
        addLists(d);
    return out;
}

TDesktopApp readDesktopEntry(const QString &id, const QStringList &applicationDirs)
{
    // "vendor-app.desktop" may also live as vendor/app.desktop.
    QStringList names{id};
    if (id.contains(QLatin1Char('-')))
        names << QString(id).replace(QLatin1Char('-'), QLatin1Char('/'));
    // Directories form the outer loop, so the first directory holding either spelling decides and
    // later ones are never read.
    for (const QString &dir : applicationDirs) {
        for (const QString &name : names) {
            const QString file = dir + QLatin1Char('/') + name;
            if (!QFile::exists(file))
                continue;
            const QHash<QString, QStringList> entry = readGroup(file, QStringLiteral("Desktop Entry"));
            // A hidden entry returns null instead of searching further, because the first file
            // found shadows the same id in later directories.
            if (entry.value(QStringLiteral("Hidden")).value(0) == QLatin1String("true"))
                return {};
            // Exec holds ";" only by accident of the split: join it back.
            const QString exec = entry.value(QStringLiteral("Exec")).join(QLatin1Char(';'));
            if (exec.isEmpty())
                return {};
            // A missing Name leaves the name empty, but the result is still non-null because Id is
            // set.
            return {id, entry.value(QStringLiteral("Name")).join(QLatin1Char(';')), exec};
        }
    }
    return {};
}

} // namespace

TDesktopApp DefaultDesktopApp(const QString &mimeType)
{
    if (mimeType.isEmpty())
        return {};
    const TXdgDirs dirs = xdgDirs();
    QStringList types{mimeType};
    // For an alias, Qt's database gives the canonical name, so both are tried; an unknown name is
    // searched only as given.
    const QMimeType type = QMimeDatabase().mimeTypeForName(mimeType);
    if (type.isValid()) {
        if (type.name() != mimeType)
            types << type.name();
        types << type.allAncestors();
    }
    // Each list keeps the order of MimeAppsLists or ApplicationDirs; a file that does not exist
    // adds an empty group.
    QList<QHash<QString, QStringList>> defaults, added, caches;
    for (const QString &list : dirs.MimeAppsLists) {
        defaults << readGroup(list, QStringLiteral("Default Applications"));
        added << readGroup(list, QStringLiteral("Added Associations"));
    }
    for (const QString &dir : dirs.ApplicationDirs)
        caches << readGroup(dir + QStringLiteral("/mimeinfo.cache"), QStringLiteral("MIME Cache"));
    // The type itself before what it derives from; a named default before a merely able one.
    for (const QString &t : std::as_const(types))
        for (const QList<QHash<QString, QStringList>> *source : {&defaults, &added, &caches})
            for (const QHash<QString, QStringList> &group : *source)
                for (const QString &id : group.value(t))
                    if (const TDesktopApp app = readDesktopEntry(id, dirs.ApplicationDirs); !app.IsNull())
                        return app;
    // No candidate id led to a usable desktop entry.
    return {};
}
