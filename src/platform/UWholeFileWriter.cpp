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
#include <unistd.h>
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
};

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
    if (::lstat(QFile::encodeName(fileName).constData(), &st) != 0)
        return out;
    if (S_ISLNK(st.st_mode))
        out.kind = TTarget::Link;
    else if (S_ISDIR(st.st_mode))
        out.kind = TTarget::Folder;
    else if (S_ISREG(st.st_mode))
        out.kind = TTarget::File;
    else
        out.kind = TTarget::Special;
    using P = QFileDevice;
    const std::pair<mode_t, P::Permission> bits[] = {
        {S_IRUSR, P::ReadOwner}, {S_IWUSR, P::WriteOwner}, {S_IXUSR, P::ExeOwner},
        {S_IRGRP, P::ReadGroup}, {S_IWGRP, P::WriteGroup}, {S_IXGRP, P::ExeGroup},
        {S_IROTH, P::ReadOther}, {S_IWOTH, P::WriteOther}, {S_IXOTH, P::ExeOther},
    };
    for (const auto &[mode, permission] : bits)
        if (st.st_mode & mode)
            out.permissions |= permission;
#endif
    return out;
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
    // Most targets are new: created exclusively under their own name, with no
    // look at the name first. An existing name, a symbolic link included
    // (dangling or not), makes the exclusive create fail and is never followed.
    m_file.setFileName(m_target);
    if (m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        m_mode = TMode::Created;
        return;
    }
    const int createError = errno;
    const QString createReason = m_file.errorString();
    m_file.setFileName(QString());
    // The one look at what is there.
    const TTarget target = LookAt(m_target);
    switch (target.kind) {
    case TTarget::Missing:
        // The create failed for a reason of its own (a missing folder, a name too long).
        errno = createError;
        Fail(QStringLiteral("Cannot create"), createReason);
    case TTarget::Folder: errno = EISDIR; Fail(QStringLiteral("Cannot create"), qt_error_string(EISDIR));
    case TTarget::Special: OpenInPlace(); return;
    case TTarget::File:
        m_replacesFile = true;
        m_oldPermissions = target.permissions;
        break;
    case TTarget::Link: break;
    }
    OpenTemporary();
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
    if (m_rules.permissions && m_mode != TMode::InPlace) {
        if (!m_file.setPermissions(*m_rules.permissions))
            Fail(QStringLiteral("Cannot write"), m_file.errorString());
    } else if (m_mode == TMode::Temporary && m_replacesFile)
        m_file.setPermissions(m_oldPermissions);
    // From the open file: the name is not looked up again.
    const std::optional<TFileIdentity> identity = FileIdentityOf(m_file.handle(), true);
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
