/*
 * Keys files by a 128-bit key from a SHA-256 digest of the cleaned path, and where the system
 * tells, by device and inode. Remember and Wrote record each row's file after the write. ClashOf
 * checks a new path against both maps and the kept log file before a write. RemoveWritten undoes
 * the run's files, newest first.
 */
#include "lob/ULobExportedFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>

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
    // The first 16 bytes of the digest become high and low.
    std::memcpy(&key.high, digest.constData(), sizeof key.high);
    std::memcpy(&key.low, digest.constData() + sizeof key.high, sizeof key.low);
    return key;
}

std::optional<TExportedFiles::TKey> TExportedFiles::IdentityOf(const QString &path)
{
    if (const std::optional<TFileIdentity> identity = FileIdentityOf(path, TLinkLookup::NoFollow, true))
        return KeyOf(*identity);
    return std::nullopt;
}

bool TExportedFiles::Replaces(const QString &path, const QString &kept)
{
    if (kept.isEmpty())
        return false;
    // The same absolute path is a match even when neither file exists yet; otherwise the name's
    // own file is compared with what kept resolves to.
    if (KeyOf(QFileInfo(path).absoluteFilePath()) == KeyOf(QFileInfo(kept).absoluteFilePath()))
        return true;
    // The name that is written (a link there is replaced) against the kept file itself.
    const std::optional<TKey> written = IdentityOf(path);
    const std::optional<TFileIdentity> target = FileIdentityOf(kept);
    return written && target && *written == KeyOf(*target);
}

void TExportedFiles::Keep(const QString &kept)
{
    m_kept = kept;
    // The previous kept file's identity is dropped; ClashOf looks up the new one only when it
    // first needs it.
    m_keptIdentity.reset();
    if (!kept.isEmpty())
        m_keptPath = KeyOf(QFileInfo(kept).absoluteFilePath());
}

TExportedFiles::TClash TExportedFiles::ClashOf(const QString &path, bool named) const
{
    TClash out;
    if (named)
        if (const auto it = m_paths.find(KeyOf(path)); it != m_paths.end())
            out.writer = it->second;
    if (!m_kept.isEmpty())
        out.kept = KeyOf(QFileInfo(path).absoluteFilePath()) == m_keptPath;
    // The disk is asked only when the cheap path comparisons left a question open, and then once
    // for both questions.
    const bool askWriter = named && !out.writer && !m_identities.empty();
    const bool askKept = !m_kept.isEmpty() && !out.kept;
    if (!askWriter && !askKept)
        return out;
    const std::optional<TKey> identity = IdentityOf(path);
    if (!identity)
        return out;
    if (askWriter)
        if (const auto it = m_identities.find(*identity); it != m_identities.end())
            out.writer = it->second;
    if (askKept) {
        if (!m_keptIdentity)
            if (const std::optional<TFileIdentity> kept = FileIdentityOf(m_kept))
                m_keptIdentity = KeyOf(*kept);
        out.kept = m_keptIdentity && *m_keptIdentity == *identity;
    }
    return out;
}

void TExportedFiles::Remember(const QString &path, int serial, std::optional<TFileIdentity> identity)
{
    // emplace keeps the earliest serial when the same path spelling comes again.
    m_paths.emplace(KeyOf(path), serial);
    // The file now at the name; a number the system gave again after a file
    // vanished belongs to the newest.
    const std::optional<TKey> key = identity ? KeyOf(*identity) : IdentityOf(path);
    if (key)
        m_identities.insert_or_assign(*key, serial);
}

void TExportedFiles::Wrote(const QString &path, const std::optional<TFileIdentity> &identity)
{
    if (identity)
        m_written.emplace_back(path, *identity);
}

TExportedFiles::TTakenBack TExportedFiles::RemoveWritten()
{
    TTakenBack out;
    // A file whose identity no longer matches was replaced since; it is skipped and counted
    // neither as removed nor as left.
    for (auto it = m_written.rbegin(); it != m_written.rend(); ++it) {
        if (FileIdentityOf(it->first, TLinkLookup::NoFollow, true) != it->second)
            continue;
        if (QFile::remove(it->first))
            ++out.removed;
        else
            out.left << it->first;
    }
    // The list is emptied whatever the outcome, so a second call removes nothing.
    m_written.clear();
    return out;
}
