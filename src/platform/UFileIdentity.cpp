/*
 * Computes a comparable identity for a file. On POSIX systems it is the device and inode from
 * stat, lstat or fstat. On Windows it is a SHA-256 of the case-folded canonical path, split across
 * the same two fields. IsSameFile compares cleaned absolute paths first and falls back to
 * identities.
 */
#include "platform/UFileIdentity.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace {
#ifndef Q_OS_WIN
std::optional<TFileIdentity> FromStat(const struct stat &st, bool regularOnly)
{
    // With regularOnly, directories, devices, sockets and (under lstat) the link itself are
    // refused.
    if (regularOnly && !S_ISREG(st.st_mode))
        return std::nullopt;
    return TFileIdentity{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
}
#endif
}

std::optional<TFileIdentity> FileIdentityOf(const QString &path, TLinkLookup links, bool regularOnly)
{
#ifdef Q_OS_WIN
    // No identity cheaply: the canonical path, case-folded as the file systems fold names.
    const QFileInfo info(path);
    // On Windows, NoFollow refuses a link instead of identifying the link itself.
    if (links == TLinkLookup::NoFollow && info.isSymLink())
        return std::nullopt;
    if (!info.exists() || (regularOnly && !info.isFile()))
        return std::nullopt;
    // canonicalFilePath resolves links and dot segments; existence was checked above, so it is not
    // empty.
    const QString canonical = info.canonicalFilePath().toCaseFolded();
    const QByteArray digest = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256);
    TFileIdentity out;
    // The first 16 bytes of the digest fill device and then inode.
    std::memcpy(&out.device, digest.constData(), sizeof out.device);
    std::memcpy(&out.inode, digest.constData() + sizeof out.device, sizeof out.inode);
    return out;
#else
    struct stat st;
    const QByteArray name = QFile::encodeName(path);
    // lstat describes a link itself, stat the file it points to.
    const int rc = links == TLinkLookup::Follow ? ::stat(name.constData(), &st) : ::lstat(name.constData(), &st);
    if (rc != 0)
        return std::nullopt;
    return FromStat(st, regularOnly);
#endif
}

std::optional<TFileIdentity> FileIdentityOf(int fd, bool regularOnly)
{
#ifdef Q_OS_WIN
    // On Windows the descriptor form always gives nullopt.
    Q_UNUSED(fd);
    Q_UNUSED(regularOnly);
    return std::nullopt;
#else
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return std::nullopt;
    return FromStat(st, regularOnly);
#endif
}

bool IsSameFile(const QString &a, const QString &b)
{
    // Equal paths count as one file even when nothing exists there yet.
    if (QDir::cleanPath(QFileInfo(a).absoluteFilePath()) == QDir::cleanPath(QFileInfo(b).absoluteFilePath()))
        return true;
    const std::optional<TFileIdentity> x = FileIdentityOf(a);
    // x must be present, so two missing files with different paths are not treated as equal
    // through nullopt == nullopt.
    return x && x == FileIdentityOf(b);
}
