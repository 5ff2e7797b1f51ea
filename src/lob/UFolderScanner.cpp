#include "lob/UFolderScanner.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#endif

namespace {

// The text from the last "." of a name; empty when there is none.
QString ExtensionOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot);
}

#ifdef Q_OS_UNIX
// A name's bytes as readable text: valid UTF-8 stays, every other byte and
// every control character becomes \xHH, so the name fits on one log line.
QString EscapedName(const QByteArray &raw)
{
    QString out;
    for (qsizetype i = 0; i < raw.size();) {
        const uchar lead = uchar(raw[i]);
        const int length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
        if (length > 1 && i + length <= raw.size()) {
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString decoded = decoder.decode(QByteArrayView(raw).sliced(i, length));
            if (!decoder.hasError() && !decoded.contains(QChar::ReplacementCharacter)) {
                out += decoded;
                i += length;
                continue;
            }
        }
        if (length == 1 && lead >= 0x20 && lead != 0x7F)
            out += QChar(lead);
        else
            out += QStringLiteral("\\x") + QString::number(lead, 16).toUpper().rightJustified(2, u'0');
        ++i;
    }
    return out;
}

bool IsDirectory(const QByteArray &path)
{
    struct stat info;
    return ::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}
#endif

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
    AddUnnamedEntries(folder, maskExt, allFiles);
    if (!m_includeSubFolders)
        return;
    QDir subDirs(folder);
    const QStringList folders = subDirs.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : folders)
        ScanFolder(folder + name + u'/', visited);
}

void TFolderScanner::AddUnnamedEntries(const QString &folder, const QString &maskExt, bool allFiles)
{
#ifdef Q_OS_UNIX
    // Names whose bytes are not valid UTF-8 cannot be named by a path text:
    // the folder listing above leaves them out without a word. They are
    // listed here so that each fails as an item, named with its bytes escaped.
    const QByteArray folderBytes = QFile::encodeName(folder);
    DIR *dir = ::opendir(folderBytes.constData());
    if (!dir)
        return;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray raw(entry->d_name);
        if (QFile::encodeName(QFile::decodeName(raw)) == raw)
            continue;
        const QString shown = EscapedName(raw);
        const bool isFolder = IsDirectory(folderBytes + raw);
        if (isFolder && !m_includeSubFolders)
            continue;
        if (!isFolder && (shown.contains(QStringLiteral("DS_Store")) || (!allFiles && ExtensionOf(shown) != maskExt)))
            continue;
        const QString path = folder + shown;
        const QString what = isFolder ? QStringLiteral("folder") : QStringLiteral("file");
        m_unreadable.insert(path, QStringLiteral("The %1 name \"%2\" is not valid UTF-8 (shown with its bytes as \\xHH): "
                                                 "the %1 cannot be opened by its name and is not imported; rename it to import it.")
                                      .arg(what, QDir::toNativeSeparators(path)));
        m_files << path;
        ++m_fileCount;
    }
    ::closedir(dir);
#else
    Q_UNUSED(folder);
    Q_UNUSED(maskExt);
    Q_UNUSED(allFiles);
#endif
}
