#pragma once
// The files one export run has written, so that a later row whose name comes
// out the same (a?b and a:b both give a_b) fails instead of replacing an
// earlier row's file. A file of the folder from before the run is not in it.
// Keeps a 128-bit digest of each path, not its text: about 60 bytes a file.
#include <QString>

#include <cstdint>
#include <unordered_map>

class TExportedFiles {
public:
    void Clear() { m_files.clear(); }
    // The serial number of the row that wrote path in this run; 0 when none did.
    int WriterOf(const QString &path) const;
    void Remember(const QString &path, int serial);

private:
    struct TKey {
        std::uint64_t high = 0, low = 0;
        bool operator==(const TKey &other) const { return high == other.high && low == other.low; }
    };
    struct THash {
        std::size_t operator()(const TKey &key) const { return std::size_t(key.low); }
    };
    static TKey KeyOf(const QString &path);
    std::unordered_map<TKey, int, THash> m_files;
};
