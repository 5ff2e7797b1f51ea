#pragma once
// Writes a file that appears whole or not at all. A file that does not exist
// yet is created exclusively under its own name and removed again when the
// write fails or is abandoned. A file already at the target stays untouched
// until the new one is complete: the bytes go to a hidden temporary file in
// the target's folder, which replaces it only once every byte is written. A
// target that exists and is no regular file (a device, a pipe) is written in
// place (a pipe only while a program reads it: one without a reader fails
// at once instead of waiting); a symbolic link is replaced, not followed.
#include <QFile>
#include <QString>

class TWholeFileWriter {
public:
    explicit TWholeFileWriter(const QString &fileName);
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

    // Writes a whole file in one go.
    static void Save(const QString &fileName, const QByteArray &bytes);

private:
    [[noreturn]] void Fail(const QString &what, const QString &reason);
    // The one place every failure is raised from (m_error).
    [[noreturn]] void RaiseError() const;
    void CheckWritable();
    void OpenTemporary();
    void OpenInPlace();

    enum class TMode {
        None,      // nothing open
        Created,   // a new file under the target's own name, removed on failure
        Temporary, // a hidden file that replaces the target at Commit
        InPlace,   // a device or pipe, written as it is and never removed
    };

    QString m_fileName;
    QFile m_file;
    TMode m_mode = TMode::None;
    bool m_replacesFile = false; // a regular file was at the target at Open
    QFileDevice::Permissions m_oldPermissions;
    QString m_error;       // the first failure since Open
    int m_systemError = 0; // its errno (ENOSPC for a full disk), 0 when unknown
};
