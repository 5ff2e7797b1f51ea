#include "lob/ULobExportedFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

TExportedFiles::TKey TExportedFiles::KeyOf(const QString &path)
{
    // One spelling per file: "out//a.bin" and "out/./a.bin" are the same file.
    QString spelling = QDir::cleanPath(path);
#ifdef Q_OS_WIN
    // Windows' file systems ignore case, and give no identity cheaply.
    spelling = spelling.toCaseFolded();
#endif
    const QByteArray digest = QCryptographicHash::hash(spelling.toUtf8(), QCryptographicHash::Sha256);
    TKey key;
    std::memcpy(&key.high, digest.constData(), sizeof key.high);
    std::memcpy(&key.low, digest.constData() + sizeof key.high, sizeof key.low);
    return key;
}

bool TExportedFiles::IdentityOf(const QString &path, TKey &identity)
{
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    Q_UNUSED(identity);
    return false;
#else
    // The name itself: a link at the name is replaced by a write, not followed.
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    identity.high = std::uint64_t(st.st_dev);
    identity.low = std::uint64_t(st.st_ino);
    return true;
#endif
}

int TExportedFiles::WriterOf(const QString &path) const
{
    if (const auto it = m_paths.find(KeyOf(path)); it != m_paths.end())
        return it->second;
    TKey identity;
    if (m_identities.empty() || !IdentityOf(path, identity))
        return 0;
    const auto it = m_identities.find(identity);
    return it == m_identities.end() ? 0 : it->second;
}

bool TExportedFiles::Replaces(const QString &path, const QString &kept)
{
    if (kept.isEmpty())
        return false;
    if (KeyOf(QFileInfo(path).absoluteFilePath()) == KeyOf(QFileInfo(kept).absoluteFilePath()))
        return true;
#ifdef Q_OS_WIN
    return false;
#else
    // The name that is written (a link there is replaced) against the kept file itself.
    TKey written;
    struct stat st;
    if (!IdentityOf(path, written) || ::stat(QFile::encodeName(kept).constData(), &st) != 0)
        return false;
    return written.high == std::uint64_t(st.st_dev) && written.low == std::uint64_t(st.st_ino);
#endif
}

void TExportedFiles::Remember(const QString &path, int serial)
{
    m_paths.emplace(KeyOf(path), serial);
    // The file now at the name; a number the system gave again after a file
    // vanished belongs to the newest.
    if (TKey identity; IdentityOf(path, identity))
        m_identities.insert_or_assign(identity, serial);
}
