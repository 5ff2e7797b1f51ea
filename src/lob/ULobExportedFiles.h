#pragma once
// The files one export run has written, so that a later row whose name comes
// out the same (a?b and a:b both give a_b) fails instead of replacing an
// earlier row's file. A file of the folder from before the run is not in it.
// Each file is known by a 128-bit digest of its path and, where the system
// tells, by its identity on disk: two spellings of one file (Report and
// report on a file system that ignores case, a path through a linked
// sub-folder) are one file. About 100 bytes a file, and its path.
#include "platform/UFileIdentity.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

class TExportedFiles {
public:
    void Clear()
    {
        m_paths.clear();
        m_identities.clear();
        m_written.clear();
    }
    // After path was written by the row of serial; identity is the written
    // file's as its writer saw it (nullopt: looked up by the name).
    void Remember(const QString &path, int serial, std::optional<TFileIdentity> identity);
    // Whether writing path would replace the file kept (the same file on
    // disk, or the same path while kept does not exist).
    static bool Replaces(const QString &path, const QString &kept);

    // The file no row may replace (the run's log); "" for none.
    void Keep(const QString &kept);
    // What writing path would replace: the row of this run that wrote it
    // (0: none; asked only when named) and whether it is the kept file. The
    // name is looked up once for both.
    struct TClash {
        int writer = 0;
        bool kept = false;
    };
    TClash ClashOf(const QString &path, bool named) const;

    // Every regular file the run wrote (named or numbered), so that a run
    // whose query fails can take them back; a device or pipe is not one.
    void Wrote(const QString &path, const std::optional<TFileIdentity> &identity);
    // Removes each file Wrote names that is still the file written there
    // (one put there since is left alone). The count removed, and the
    // files that could not be removed.
    struct TTakenBack {
        int removed = 0;
        QStringList left;
    };
    TTakenBack RemoveWritten();

private:
    struct TKey {
        std::uint64_t high = 0, low = 0;
        bool operator==(const TKey &other) const { return high == other.high && low == other.low; }
    };
    struct THash {
        std::size_t operator()(const TKey &key) const
        {
            return std::size_t(key.low ^ (key.high * 0x9E3779B97F4A7C15ull));
        }
    };
    using TMap = std::unordered_map<TKey, int, THash>;
    static TKey KeyOf(const QString &path);
    // The regular file at the name itself: a link at the name is replaced by
    // a write, not followed.
    static std::optional<TKey> IdentityOf(const QString &path);
    static TKey KeyOf(const TFileIdentity &identity) { return {identity.device, identity.inode}; }
    TMap m_paths, m_identities;
    std::vector<std::pair<QString, TFileIdentity>> m_written;
    QString m_kept;
    TKey m_keptPath;
    mutable std::optional<TKey> m_keptIdentity; // asked again while the file is not there
};
