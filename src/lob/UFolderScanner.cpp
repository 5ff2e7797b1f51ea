#include "lob/UFolderScanner.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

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
        const int length = lead < 0x80 ? 1
            : (lead & 0xE0) == 0xC0    ? 2
            : (lead & 0xF0) == 0xE0    ? 3
            : (lead & 0xF8) == 0xF0    ? 4
                                       : 0;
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

QStringView NameAt(const QString &names, quint32 start)
{
    const char16_t *p = reinterpret_cast<const char16_t *>(names.constData()) + start;
    return QStringView(p, qsizetype(std::char_traits<char16_t>::length(p)));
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
    m_segments.clear();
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
        m_unreadable.insert(
            entry, QStringLiteral("The folder \"%1\" cannot be read: %2").arg(QDir::toNativeSeparators(entry), error));
        // An entry of its own in the parent's place: the parent's path and the folder's name.
        Segment unreadable;
        const qsizetype slash = entry.lastIndexOf(u'/');
        unreadable.folder = entry.left(slash + 1);
        unreadable.starts.push_back(0);
        unreadable.names = entry.mid(slash + 1) + QChar(0);
        AddSegment(std::move(unreadable));
        return;
    }

    const QString maskExt = ExtensionOf(m_mask);
    const bool allFiles = maskExt == QStringLiteral(".*");
    // The wildcard first, as the file search does; then the exact extension.
    Segment files;
    files.folder = folder;
    QDirIterator it(folder, allFiles ? QStringList() : QStringList{m_mask}, QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        if (name.contains(QStringLiteral("DS_Store")))
            continue;
        if (!allFiles && ExtensionOf(name) != maskExt)
            continue;
        files.starts.push_back(quint32(files.names.size()));
        files.names += name;
        files.names += QChar(0);
    }
    // By name, as the folder listing sorts: UTF-16 units, case counts.
    const QString &pool = files.names;
    std::sort(files.starts.begin(), files.starts.end(),
              [&pool](quint32 a, quint32 b) { return NameAt(pool, a).compare(NameAt(pool, b)) < 0; });
    AddSegment(std::move(files));
    AddUnnamedEntries(folder, maskExt, allFiles);
    if (!m_includeSubFolders)
        return;
    QStringList folders;
    QDirIterator dirs(folder, QDir::Dirs | QDir::NoDotAndDotDot);
    while (dirs.hasNext()) {
        dirs.next();
        folders << dirs.fileName();
    }
    std::sort(folders.begin(), folders.end());
    for (const QString &name : folders)
        ScanFolder(folder + name + u'/', visited);
}

void TFolderScanner::AddSegment(Segment &&segment)
{
    if (segment.starts.empty())
        return;
    if (segment.names.size() > std::numeric_limits<quint32>::max() / 2)
        throw std::length_error("too many file names in one folder");
    segment.names.squeeze();
    segment.starts.shrink_to_fit();
    segment.first = m_fileCount;
    m_fileCount += int(segment.starts.size());
    m_segments.push_back(std::move(segment));
}

QString TFolderScanner::FileAt(int index) const
{
    // The last segment that starts at or before the index.
    auto it = std::upper_bound(m_segments.begin(), m_segments.end(), index,
                               [](int i, const Segment &s) { return i < s.first; });
    if (index < 0 || index >= m_fileCount || it == m_segments.begin())
        return QString();
    const Segment &s = *--it;
    const QStringView name = NameAt(s.names, s.starts[size_t(index - s.first)]);
    QString path;
    path.reserve(s.folder.size() + name.size());
    path += s.folder;
    path += name;
    return path;
}

QStringList TFolderScanner::Files() const
{
    QStringList files;
    files.reserve(m_fileCount);
    for (int i = 0; i < m_fileCount; ++i)
        files << FileAt(i);
    return files;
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
    Segment unnamed;
    unnamed.folder = folder;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray raw(entry->d_name);
        // Decoded with a leading U+FEFF kept: the file listing keeps it, and
        // a name that begins with it is valid UTF-8.
        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        const QString decoded = decoder.decode(raw);
        if (!decoder.hasError() && QFile::encodeName(decoded) == raw)
            continue;
        const QString shown = EscapedName(raw);
        const bool isFolder = IsDirectory(folderBytes + raw);
        if (isFolder && !m_includeSubFolders)
            continue;
        if (!isFolder && (shown.contains(QStringLiteral("DS_Store")) || (!allFiles && ExtensionOf(shown) != maskExt)))
            continue;
        const QString path = folder + shown;
        const QString what = isFolder ? QStringLiteral("folder") : QStringLiteral("file");
        m_unreadable.insert(
            path,
            QStringLiteral("The %1 name \"%2\" is not valid UTF-8 (shown with its bytes as \\xHH): "
                           "the %1 cannot be opened by its name and is not imported; rename it to import it.")
                .arg(what, QDir::toNativeSeparators(path)));
        unnamed.starts.push_back(quint32(unnamed.names.size()));
        unnamed.names += shown;
        unnamed.names += QChar(0);
    }
    ::closedir(dir);
    AddSegment(std::move(unnamed));
#else
    Q_UNUSED(folder);
    Q_UNUSED(maskExt);
    Q_UNUSED(allFiles);
#endif
}
