#pragma once
// Lists the files of a folder (optionally of its sub-folders, at every depth)
// that carry the extension of a mask.
#include "platform/TObject.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

class TFolderScanner : public TObject {
public:
    const QString &Folder() const { return m_folder; }
    const QString &Mask() const { return m_mask; }
    bool IncludeSubFolders() const { return m_includeSubFolders; }
    int FileCount() const { return m_fileCount; }
    // The full path of entry i (0-based, in scan order).
    QString FileAt(int index) const;
    // Every entry; for small scans (a million files take a list of their own).
    QStringList Files() const;

    // The folder, kept with a trailing separator.
    void SetFolder(const QString &folder);
    // "*.*" or "*.<ext>".
    void SetMask(const QString &mask) { m_mask = mask; }
    void SetIncludeSubFolders(bool include) { m_includeSubFolders = include; }
    void Clear();
    // Adds the full paths of the accepted files: the folder's own files by
    // name, then each sub-folder's, depth first. Hidden files are included,
    // hidden folders are not; names holding "DS_Store" are never taken; the
    // extension must equal the mask's exactly (case included). A sub-folder
    // that cannot be listed is added as an entry of its own (without a
    // trailing separator), so that it fails as an item instead of vanishing.
    void Scan();
    // Why an entry of Files() cannot be imported (a folder that could not be
    // listed, a name that is not valid UTF-8); empty for a file.
    QString UnreadableReason(const QString &entry) const { return m_unreadable.value(entry); }
    // Empty when the folder's entries can be listed, else why not ("Permission denied").
    static QString ListError(const QString &folder);

private:
    // The entries of one folder, in order: their names, each ending in a NUL,
    // in one buffer. A few dozen bytes a file, where a list of paths took
    // about a kilobyte while it was sorted.
    struct Segment {
        QString folder;
        int first = 0; // index of its first entry
        QString names;
        std::vector<quint32> starts; // where each name begins in names
    };

    void ScanFolder(const QString &folder, QSet<QString> &visited);
    void AddSegment(Segment &&segment);
    // Entries whose names the system's encoding cannot decode: added as items that fail, named with escaped bytes.
    void AddUnnamedEntries(const QString &folder, const QString &maskExt, bool allFiles);

    QString m_folder;
    QString m_mask = QStringLiteral("*.*");
    bool m_includeSubFolders = false;
    int m_fileCount = 0;
    std::vector<Segment> m_segments;
    QHash<QString, QString> m_unreadable;
};
