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

}

TWholeFileWriter::TWholeFileWriter(const QString &fileName) : m_fileName(fileName) {}

TWholeFileWriter::~TWholeFileWriter()
{
    Discard();
}

void TWholeFileWriter::Fail(const QString &what, const QString &reason)
{
    const int systemError = errno; // before Discard's own calls change it
    Discard();
    m_error = QStringLiteral("%1 file \"%2\". %3").arg(what, m_fileName, reason);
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
    m_systemError = 0;
    const QFileInfo target(m_fileName);
    // A symbolic link is replaced like a file, never written through.
    m_inPlace = target.exists() && !target.isSymLink() && !target.isFile() && !target.isDir();
    m_replacesFile = target.isFile();
    m_oldPermissions = m_replacesFile ? target.permissions() : QFileDevice::Permissions();
    if (m_inPlace) {
        m_file.setFileName(m_fileName);
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
            Fail(QStringLiteral("Cannot create"), m_file.errorString());
        return;
    }
    // A short name of its own, so a long target name still leaves room; a
    // leading dot and ".part" keep it from looking like a written file.
    const QDir folder = target.absoluteDir();
    for (int attempt = 0;; ++attempt) {
        const QString temp = QStringLiteral(".qv-%1.part").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
        m_file.setFileName(folder.filePath(temp));
        if (m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
            return;
        if (attempt >= 20 || !QFileInfo::exists(m_file.fileName()))
            Fail(QStringLiteral("Cannot create"), m_file.errorString());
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
    m_file.close();
    if (m_file.error() != QFileDevice::NoError)
        Fail(QStringLiteral("Cannot write"), m_file.errorString());
    if (!m_inPlace) {
        // The new file keeps the access rights of the one it replaces.
        if (m_replacesFile)
            m_file.setPermissions(m_oldPermissions);
        QString reason;
        if (!ReplaceFile(m_file.fileName(), m_fileName, reason))
            Fail(QStringLiteral("Cannot write"), reason);
    }
    // Done: nothing is left for Discard to remove.
    m_file.setFileName(QString());
    m_inPlace = false;
}

void TWholeFileWriter::Discard()
{
    if (m_file.isOpen())
        m_file.close();
    if (!m_inPlace && !m_file.fileName().isEmpty())
        m_file.remove();
    m_file.setFileName(QString());
    m_inPlace = false;
}

void TWholeFileWriter::Save(const QString &fileName, const QByteArray &bytes)
{
    TWholeFileWriter writer(fileName);
    writer.Open();
    writer.Write(bytes);
    writer.Commit();
}
