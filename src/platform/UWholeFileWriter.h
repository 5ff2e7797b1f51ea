#pragma once
// Writes a file that appears whole or not at all, also when the program is
// killed part-way: the bytes go to a hidden temporary file in the target's
// folder, which takes the target's name only once every byte is written (a
// file already there stays untouched until then). In an append-only folder,
// where nothing can be renamed or removed, a new file is written without a
// name and named once whole, and an existing file is not replaced. A
// target that exists and is no regular file (a device, a pipe) is written in
// place (a pipe only while a program reads it: one without a reader fails
// at once instead of waiting; a socket fails as one); a symbolic link is
// replaced, not followed,
// unless the rules say so. The one way this program saves a whole file.
#include "platform/UFileIdentity.h"

#include <QFile>
#include <QString>

#include <optional>

struct TSaveRules {
    // A user's own file reached through a link (a settings file kept
    // elsewhere) is saved where the link points; a value's file replaces it.
    bool followLink = false;
    // Given: the saved file's access rights; else a replaced file keeps its own.
    std::optional<QFileDevice::Permissions> permissions;

    // A user's own file: links followed.
    static TSaveRules OwnFile()
    {
        TSaveRules rules;
        rules.followLink = true;
        return rules;
    }
};

class TWholeFileWriter {
public:
    explicit TWholeFileWriter(const QString &fileName, const TSaveRules &rules = {});
    // Discards what was written unless Commit succeeded.
    ~TWholeFileWriter();
    TWholeFileWriter(const TWholeFileWriter &) = delete;
    TWholeFileWriter &operator=(const TWholeFileWriter &) = delete;

    // Each failure raises EInOutError naming the target file and the
    // system's reason ("No space left on device", ...) and removes the
    // temporary file; later writes and Commit raise the same error.
    void Open();
    void Write(const QByteArray &bytes);
    void Write(const char *data, qint64 size);
    // Every byte reaches the file, which then takes the target's name.
    void Commit();
    // Removes the temporary file, or the file this writer created; a target
    // that was there before stays as it was.
    void Discard();

    bool IsOpen() const { return m_file.isOpen(); }
    const QString &FileName() const { return m_fileName; }
    // The name written to until Commit (the target's own when in place).
    QString WorkingName() const { return m_file.fileName(); }

    // The regular file Commit put at the name, from the open file itself;
    // nullopt before that, for a device, or when the system cannot tell.
    const std::optional<TFileIdentity> &Identity() const { return m_identity; }
    // The system's reason for the last failure, without the file's name.
    const QString &FailureReason() const { return m_reason; }

    // Writes a whole file in one go; gives the file's Identity().
    static std::optional<TFileIdentity> Save(const QString &fileName, const QByteArray &bytes,
                                             const TSaveRules &rules = {});
    // The same for a caller with failure messages of its own: "" when saved,
    // else the system's reason ("No space left on device").
    static QString TrySave(const QString &fileName, const QByteArray &bytes, const TSaveRules &rules = {});

private:
    [[noreturn]] void Fail(const QString &what, const QString &reason);
    // The one place every failure is raised from (m_error).
    [[noreturn]] void RaiseError() const;
    void CheckWritable();
    void OpenTemporary();
    void OpenInPlace();
    void OpenInAppendOnlyFolder(bool replaces);
    void CommitUnnamed(const std::optional<TFileIdentity> &identity);

    enum class TMode {
        None,      // nothing open
        Created,   // a new file under the target's own name, removed on failure
        Unnamed,   // a file without a name, named at Commit
        Temporary, // a hidden file that replaces the target at Commit
        InPlace,   // a device or pipe, written as it is and never removed
    };

    QString m_fileName;
    TSaveRules m_rules;
    QString m_target; // the name written: m_fileName, or where its link points
    QFile m_file;
    TMode m_mode = TMode::None;
    bool m_replacesFile = false; // a regular file was at the target at Open
    QFileDevice::Permissions m_oldPermissions;
    std::optional<TFileIdentity> m_identity;
    QString m_error;       // the first failure since Open
    QString m_reason;      // its reason alone
    int m_systemError = 0; // its errno (ENOSPC for a full disk), 0 when unknown
};
