#include "lob/UFolderScanner.h"

#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <dirent.h>
#endif

namespace {

// The text from the last "." of a name; empty when there is none.
QString ExtensionOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot);
}

}

QString TFolderScanner::ListError(const QString &folder)
{
#ifdef Q_OS_UNIX
    // QDir lists an unreadable folder as an empty one; ask the system directly.
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return QString::fromLocal8Bit(std::strerror(errno));
    ::closedir(dir);
    return QString();
#else
    return QFileInfo(folder).isReadable() ? QString() : QStringLiteral("Access is denied");
#endif
}

void TFolderScanner::SetFolder(const QString &folder)
{
    QString clean = QDir::cleanPath(QDir::fromNativeSeparators(folder));
    if (!clean.endsWith(u'/'))
        clean += u'/';
    m_folder = clean;
}

void TFolderScanner::Clear()
{
    m_fileCount = 0;
    m_files.clear();
    m_unreadable.clear();
}

void TFolderScanner::Scan()
{
    QSet<QString> visited;
    ScanFolder(m_folder, visited);
}

void TFolderScanner::ScanFolder(const QString &folder, QSet<QString> &visited)
{
    // A link back up the tree must not make the scan endless. A set: a tree
    // of many thousand folders must not cost a comparison with each of them.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty() || visited.contains(canonical))
        return;
    visited.insert(canonical);

    if (const QString error = ListError(folder); !error.isEmpty()) {
        QString entry = folder;
        entry.chop(1);
        m_unreadable.insert(entry, QStringLiteral("The folder \"%1\" cannot be read: %2").arg(QDir::toNativeSeparators(entry), error));
        m_files << entry;
        ++m_fileCount;
        return;
    }

    const QString maskExt = ExtensionOf(m_mask);
    const bool allFiles = maskExt == QStringLiteral(".*");
    QDir dir(folder);
    if (!allFiles)
        dir.setNameFilters({m_mask}); // the wildcard first, as the file search does
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &name : names) {
        if (name.contains(QStringLiteral("DS_Store")))
            continue;
        if (!allFiles && ExtensionOf(name) != maskExt)
            continue;
        m_files << folder + name;
        ++m_fileCount;
    }
    if (!m_includeSubFolders)
        return;
    QDir subDirs(folder);
    const QStringList folders = subDirs.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : folders)
        ScanFolder(folder + name + u'/', visited);
}
