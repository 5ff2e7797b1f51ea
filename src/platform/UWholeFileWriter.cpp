#include "platform/UWholeFileWriter.h"

#include "platform/Exceptions.h"
#include "platform/dac/DacFailure.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#ifdef Q_OS_LINUX
#include <sys/sendfile.h>
#endif
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

namespace {

// Replaces `to` by `from` in one step on both systems; false with the
// system's reason when it cannot.
bool ReplaceFile(const QString &from, const QString &to, QString &reason)
{
#ifdef Q_OS_WIN
    const QString source = QDir::toNativeSeparators(from), target = QDir::toNativeSeparators(to);
    if (MoveFileExW(reinterpret_cast<LPCWSTR>(source.utf16()), reinterpret_cast<LPCWSTR>(target.utf16()),
                    MOVEFILE_REPLACE_EXISTING))
        return true;
    reason = qt_error_string(int(GetLastError()));
#else
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    reason = qt_error_string(errno);
#endif
    return false;
}

struct TTarget {
    enum Kind { Missing, File, Link, Folder, Special } kind = Missing;
    QFileDevice::Permissions permissions;
    int error = 0;       // why the name could not be looked at, when Missing (0: nothing there)
    bool socket = false; // a Special that no program can open
};

#ifndef Q_OS_WIN
using P = QFileDevice;
const std::pair<mode_t, P::Permission> PermissionBits[] = {
    {S_IRUSR, P::ReadOwner}, {S_IWUSR, P::WriteOwner}, {S_IXUSR, P::ExeOwner},
    {S_IRGRP, P::ReadGroup}, {S_IWGRP, P::WriteGroup}, {S_IXGRP, P::ExeGroup},
    {S_IROTH, P::ReadOther}, {S_IWOTH, P::WriteOther}, {S_IXOTH, P::ExeOther},
};

mode_t ModeOf(QFileDevice::Permissions permissions)
{
    mode_t out = 0;
    for (const auto &[mode, permission] : PermissionBits)
        if (permissions & permission)
            out |= mode;
    return out;
}
#endif

// What is at the name, the name itself and not where a link points: one
// status call.
TTarget LookAt(const QString &fileName)
{
    TTarget out;
#ifdef Q_OS_WIN
    const QFileInfo info(fileName);
    if (info.isSymLink())
        out.kind = TTarget::Link;
    else if (info.isDir())
        out.kind = TTarget::Folder;
    else if (info.isFile())
        out.kind = TTarget::File;
    else if (info.exists())
        out.kind = TTarget::Special;
    out.permissions = info.permissions();
#else
    struct stat st;
    if (::lstat(QFile::encodeName(fileName).constData(), &st) != 0) {
        out.error = errno == ENOENT ? 0 : errno;
        return out;
    }
    if (S_ISLNK(st.st_mode))
        out.kind = TTarget::Link;
    else if (S_ISDIR(st.st_mode))
        out.kind = TTarget::Folder;
    else if (S_ISREG(st.st_mode))
        out.kind = TTarget::File;
    else
        out.kind = TTarget::Special;
    out.socket = S_ISSOCK(st.st_mode);
    for (const auto &[mode, permission] : PermissionBits)
        if (st.st_mode & mode)
            out.permissions |= permission;
#endif
    return out;
}

// Whether the folder takes new names only and lets none be renamed or removed
// (append-only): a hidden temporary file could never be removed from it.
bool IsAppendOnlyFolder(const QString &folder)
{
#ifdef Q_OS_LINUX
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    const bool appendOnly = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL);
    ::close(fd);
    return appendOnly;
#else
    Q_UNUSED(folder);
    return false;
#endif
}

// Where a chain of links ends, the last name even when nothing is there.
QString LinkEnd(const QString &fileName)
{
    QFileInfo info(fileName);
    for (int depth = 0; depth < 40 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? fileName : info.filePath();
}

}

TWholeFileWriter::TWholeFileWriter(const QString &fileName, const TSaveRules &rules)
    : m_fileName(fileName), m_rules(rules)
{
}

TWholeFileWriter::~TWholeFileWriter()
{
    Discard();
}

void TWholeFileWriter::Fail(const QString &what, const QString &reason)
{
    const int systemError = errno; // before Discard's own calls change it
    Discard();
    m_error = QStringLiteral("%1 file \"%2\". %3").arg(what, m_fileName, reason);
    m_reason = reason;
    m_systemError = systemError;
    RaiseError();
}

void TWholeFileWriter::RaiseError() const
{
    // A full disk is raised as a failure no later file can escape.
    dac::RaiseFileError(m_error, m_systemError);
}

void TWholeFileWriter::CheckWritable()
{
    // After a failure the file is gone: every later write fails the same way.
    if (!m_error.isEmpty())
        RaiseError();
    if (!m_file.isOpen())
        Fail(QStringLiteral("Cannot write"), QStringLiteral("The file is not open"));
}

void TWholeFileWriter::Open()
{
    Discard();
    m_error.clear();
    m_reason.clear();
    m_systemError = 0;
    m_replacesFile = false;
    m_identity.reset();
    m_target = m_rules.followLink ? LinkEnd(m_fileName) : m_fileName;
    // The one look at what is there. A new file is written under a hidden
    // name too, so that nothing under the target's name is ever part of a
    // file, even when the program is killed. A symbolic link at the name is
    // replaced, never followed.
    const TTarget target = LookAt(m_target);
    switch (target.kind) {
    case TTarget::Missing:
        if (target.error) { // a name too long, a folder that cannot be searched
            errno = target.error;
            Fail(QStringLiteral("Cannot create"), qt_error_string(target.error));
        }
        break;
    case TTarget::Folder: errno = EISDIR; Fail(QStringLiteral("Cannot create"), qt_error_string(EISDIR));
    case TTarget::Special:
        if (target.socket) {
            errno = ENXIO;
            Fail(QStringLiteral("Cannot write"),
                 QStringLiteral("A socket is at that name; a socket can not be opened as a file"));
        }
        OpenInPlace();
        return;
    case TTarget::File:
        m_replacesFile = true;
        m_oldPermissions = target.permissions;
        break;
    case TTarget::Link: break;
    }
    if (IsAppendOnlyFolder(QFileInfo(m_target).absolutePath())) {
        OpenInAppendOnlyFolder(target.kind != TTarget::Missing);
        return;
    }
    OpenTemporary();
}

void TWholeFileWriter::OpenInAppendOnlyFolder(bool replaces)
{
    // Nothing in such a folder can be renamed or removed: a file there can
    // only be added, and no hidden file may be left behind.
    if (replaces) {
        errno = EPERM;
        Fail(QStringLiteral("Cannot write"),
             QStringLiteral("The folder is append-only: a file in it can not be replaced"));
    }
#ifdef Q_OS_LINUX
    // A file without a name, given the target's name once whole.
    const int fd = ::open(QFile::encodeName(QFileInfo(m_target).absolutePath()).constData(),
                          O_TMPFILE | O_RDWR | O_CLOEXEC, 0666); // read again by a copy
    if (fd >= 0) {
        if (m_file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
            m_mode = TMode::Unnamed;
            return;
        }
        ::close(fd);
    }
#endif
    // The file system has no nameless files: the file is made under its own name.
    m_file.setFileName(m_target);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        const QString reason = m_file.errorString();
        m_file.setFileName(QString()); // not ours: Discard must not remove it
        Fail(QStringLiteral("Cannot create"), reason);
    }
    m_mode = TMode::Created;
}

void TWholeFileWriter::OpenInPlace()
{
    m_mode = TMode::InPlace;
    m_file.setFileName(m_target);
#ifdef Q_OS_WIN
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        Fail(QStringLiteral("Cannot create"), m_file.errorString());
#else
    // A pipe that no program reads would hold a blocking open for ever:
    // opened without waiting, then written as any file.
    const int fd = ::open(QFile::encodeName(m_target).constData(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENXIO)
            Fail(QStringLiteral("Cannot write"),
                 QStringLiteral("No program reads the pipe at that name, so nothing can be written to it"));
        Fail(QStringLiteral("Cannot create"), qt_error_string(errno));
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0
        || !m_file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        const int error = errno;
        ::close(fd);
        errno = error;
        Fail(QStringLiteral("Cannot create"), qt_error_string(error));
    }
#endif
}

void TWholeFileWriter::OpenTemporary()
{
    // A short name of its own, so a long target name still leaves room; a
    // leading dot and ".part" keep it from looking like a written file.
    const QDir folder = QFileInfo(m_target).absoluteDir();
    m_mode = TMode::Temporary;
    for (int attempt = 0;; ++attempt) {
        const QString temp =
            QStringLiteral(".qv-%1.part").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
        m_file.setFileName(folder.filePath(temp));
        if (m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
            return;
        const int createError = errno;
        const QString reason = m_file.errorString();
        if (attempt >= 20 || !QFileInfo::exists(m_file.fileName())) {
            m_file.setFileName(QString()); // not ours: Discard must not remove it
            errno = createError;
            Fail(QStringLiteral("Cannot create"), reason);
        }
    }
}

void TWholeFileWriter::Write(const char *data, qint64 size)
{
    CheckWritable();
    // A short write sets no error; the next attempt tells why (a full disk).
    for (qint64 done = 0; done < size;) {
        const qint64 n = m_file.write(data + done, size - done);
        if (n <= 0)
            Fail(QStringLiteral("Cannot write"), m_file.errorString());
        done += n;
    }
}

void TWholeFileWriter::Write(const QByteArray &bytes)
{
    Write(bytes.constData(), bytes.size());
}

void TWholeFileWriter::Commit()
{
    CheckWritable();
    if (!m_file.flush())
        Fail(QStringLiteral("Cannot write"), m_file.errorString());
    // The new file keeps the access rights of the one it replaces.
    if (m_rules.permissions && m_mode == TMode::Unnamed) {
#ifndef Q_OS_WIN
        if (::fchmod(m_file.handle(), ModeOf(*m_rules.permissions)) != 0)
            Fail(QStringLiteral("Cannot write"), qt_error_string(errno));
#endif
    } else if (m_rules.permissions && m_mode != TMode::InPlace) {
        if (!m_file.setPermissions(*m_rules.permissions))
            Fail(QStringLiteral("Cannot write"), m_file.errorString());
    } else if (m_mode == TMode::Temporary && m_replacesFile)
        m_file.setPermissions(m_oldPermissions);
    // From the open file: the name is not looked up again.
    const std::optional<TFileIdentity> identity = FileIdentityOf(m_file.handle(), true);
    if (m_mode == TMode::Unnamed)
        return CommitUnnamed(identity);
    m_file.close();
    if (m_file.error() != QFileDevice::NoError)
        Fail(QStringLiteral("Cannot write"), m_file.errorString());
    if (m_mode == TMode::Temporary) {
        QString reason;
        if (!ReplaceFile(m_file.fileName(), m_target, reason))
            Fail(QStringLiteral("Cannot write"), reason);
    }
    m_identity = identity;
    // Done: nothing is left for Discard to remove.
    m_file.setFileName(QString());
    m_mode = TMode::None;
}

void TWholeFileWriter::CommitUnnamed(const std::optional<TFileIdentity> &identity)
{
#ifdef Q_OS_LINUX
    const QByteArray target = QFile::encodeName(m_target);
    const int fd = m_file.handle();
    bool linked = ::linkat(fd, "", AT_FDCWD, target.constData(), AT_EMPTY_PATH) == 0;
    if (!linked && errno != EEXIST) // naming an open file by its descriptor may need rights
        linked = ::linkat(AT_FDCWD, QByteArrayLiteral("/proc/self/fd/").append(QByteArray::number(fd)).constData(),
                          AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW)
            == 0;
    if (!linked && errno == EEXIST)
        Fail(QStringLiteral("Cannot write"),
             QStringLiteral("The folder is append-only and a file of that name came meanwhile"));
    if (!linked) {
        // No way to name it: the bytes are copied to a file made under the
        // target's name (only here can a crash leave part of a file).
        const int out = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (out < 0)
            Fail(QStringLiteral("Cannot create"), qt_error_string(errno));
        off_t at = 0;
        const off_t size = ::lseek(fd, 0, SEEK_END);
        int error = size < 0 ? errno : 0;
        while (!error && at < size) {
            const ssize_t n = ::sendfile(out, fd, &at, size_t(size - at));
            if (n <= 0)
                error = n < 0 ? errno : EIO;
        }
        if (::close(out) != 0 && !error)
            error = errno;
        if (error) {
            ::unlink(target.constData());
            errno = error;
            Fail(QStringLiteral("Cannot write"), qt_error_string(error));
        }
        m_file.close();
        m_file.setFileName(QString());
        m_mode = TMode::None;
        return; // another file than the open one: its identity is looked up by name
    }
    m_file.close();
    m_identity = identity;
    m_file.setFileName(QString());
    m_mode = TMode::None;
#else
    Q_UNUSED(identity);
#endif
}

void TWholeFileWriter::Discard()
{
    if (m_file.isOpen())
        m_file.close();
    // A device or pipe written in place stays; a file this writer made goes.
    if ((m_mode == TMode::Created || m_mode == TMode::Temporary) && !m_file.fileName().isEmpty())
        m_file.remove();
    m_file.setFileName(QString());
    m_mode = TMode::None;
}

std::optional<TFileIdentity> TWholeFileWriter::Save(const QString &fileName, const QByteArray &bytes,
                                                    const TSaveRules &rules)
{
    TWholeFileWriter writer(fileName, rules);
    writer.Open();
    writer.Write(bytes);
    writer.Commit();
    return writer.Identity();
}

QString TWholeFileWriter::TrySave(const QString &fileName, const QByteArray &bytes, const TSaveRules &rules)
{
    TWholeFileWriter writer(fileName, rules);
    try {
        writer.Open();
        writer.Write(bytes);
        writer.Commit();
    } catch (const EInOutError &) {
        return writer.m_reason;
    }
    return QString();
}
