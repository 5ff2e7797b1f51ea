#pragma once
// Whether two names are one file, as the file system says: by device and
// inode where the system gives them, else (Windows) by the case-folded
// canonical path.
#include <QString>

#include <cstdint>
#include <optional>

struct TFileIdentity {
    std::uint64_t device = 0, inode = 0;
    bool operator==(const TFileIdentity &other) const = default;
};

enum class TLinkLookup {
    Follow,   // the file a link points to
    NoFollow, // the name itself: a link is a file of its own
};

// The file at path; nullopt when nothing is there, or, with regularOnly,
// when what is there is no regular file.
std::optional<TFileIdentity> FileIdentityOf(const QString &path, TLinkLookup links = TLinkLookup::Follow,
                                            bool regularOnly = false);
// The open file behind a descriptor, without a look-up by name; nullopt when
// the system cannot tell or, with regularOnly, it is no regular file.
std::optional<TFileIdentity> FileIdentityOf(int fd, bool regularOnly = false);
// Two names of one file: the same absolute path (also a file not there yet),
// or one file reached by both (a link, another spelling the file system
// takes for the same name).
bool IsSameFile(const QString &a, const QString &b);
