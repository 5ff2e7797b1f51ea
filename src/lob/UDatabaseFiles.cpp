#include "lob/UDatabaseFiles.h"

#include "platform/UFileIdentity.h"
#include "platform/dac/UniConnection.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace {

// The folder that holds path (path need not exist).
QString FolderOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

// The name with each letter's case turned, "" when it has no cased letter.
QString OtherCase(const QString &name)
{
    QString out = name;
    for (QChar &c : out)
        c = c.isUpper() ? c.toLower() : c.toUpper();
    return out == name ? QString() : out;
}

// Whether the file system of the folder takes names apart from their case,
// as it answers for a file known to be there.
Qt::CaseSensitivity NameCaseAt(const QString &existingFile)
{
    const QFileInfo info(existingFile);
    const QString other = OtherCase(info.fileName());
    if (other.isEmpty())
        return Qt::CaseSensitive;
    return IsSameFile(existingFile, info.dir().filePath(other)) ? Qt::CaseInsensitive : Qt::CaseSensitive;
}

}

TDatabaseFiles::TDatabaseFiles(TUniConnection *connection)
{
    if (!connection || !connection->Connected())
        return;
    m_files = connection->Kind().Files(*connection);
    if (!m_files.File.isEmpty())
        m_nameCase = NameCaseAt(m_files.File);
}

bool TDatabaseFiles::Holds(const QString &path) const
{
    if (HoldsName(path))
        return true;
#ifndef Q_OS_WIN
    // Another name of one of its files has more than one link: only then
    // are the database's files looked at.
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink < 2)
        return false;
    return IsOneOf({std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)});
#else
    return false;
#endif
}

bool TDatabaseFiles::TakesAppendsAt(const QString &path) const
{
    if (const std::optional<TFileIdentity> file = FileIdentityOf(path); file && IsOneOf(*file))
        return true;
    // Not there yet: the name where the links end is the one created.
    QFileInfo info(path);
    for (int depth = 0; depth < 40 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return HoldsName(info.filePath());
}

bool TDatabaseFiles::IsOneOf(const TFileIdentity &file) const
{
    if (!m_files.File.isEmpty()) {
        if (FileIdentityOf(m_files.File) == file)
            return true;
        for (const QString &suffix : m_files.FileSuffixes)
            if (FileIdentityOf(m_files.File + suffix) == file)
                return true;
    }
    if (!m_files.Folder.isEmpty()) {
        QDirIterator it(m_files.Folder, QDir::Files | QDir::Hidden);
        while (it.hasNext()) {
            const QString name = it.next();
            if (m_files.FolderSuffixes.contains(QFileInfo(name).suffix(), Qt::CaseInsensitive)
                && FileIdentityOf(name) == file)
                return true;
        }
    }
    return false;
}

bool TDatabaseFiles::HoldsName(const QString &path) const
{
    const QString name = QFileInfo(path).fileName();
    if (!m_files.File.isEmpty()) {
        // The companion files take the database's name with a suffix.
        const QString dbName = QFileInfo(m_files.File).fileName();
        if (!name.startsWith(dbName, m_nameCase))
            return false;
        const QString suffix = name.mid(dbName.size());
        if (!suffix.isEmpty() && !m_files.FileSuffixes.contains(suffix, m_nameCase))
            return false;
        return IsSameFile(FolderOf(path), FolderOf(m_files.File));
    }
    if (!m_files.Folder.isEmpty()) {
        if (m_files.FolderSuffixes.contains(QFileInfo(name).suffix(), Qt::CaseInsensitive))
            return IsSameFile(FolderOf(path), m_files.Folder);
    }
    return false;
}
