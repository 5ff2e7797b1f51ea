/*
 * Writes time-stamped log lines to files, with one process-wide mutex held over each open, write
 * and close. Each line is stamped by FormatLogTimeStamp, whose separator comes from
 * LocaleTimeSeparator, and is encoded in the local 8-bit encoding. On Windows every line opens,
 * appends to and closes the file. Elsewhere OpenLogFd opens without blocking and keeps pipes and
 * devices open in OpenPipes across lines, while a regular file is closed after each line.
 * OpenLogFile lets a caller open such a pipe early, and TFileLogAppender sends each message to
 * AppendLogLine with its own file and locale.
 */
#include "shell/UFileLogAppender.h"
#include "platform/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#ifndef Q_OS_WIN
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
// Held across open, write and close so two threads never interleave lines.
// A QBasicMutex needs no construction or destruction: it lives as long as the process.
QBasicMutex LogFileLock;
}

// Skips to the first hour letter, then past the run of hour letters, then takes the non-letter
// characters before any quote and trims them. "HH:mm" gives ":" and "h.mm AP" gives ".". "HH 'h'
// mm" stops at the quote and trims to empty, and a format with no hour letter also gives empty;
// both return ":".
QString LocaleTimeSeparator(const QLocale &locale)
{
    const QString format = locale.timeFormat(QLocale::ShortFormat);
    qsizetype i = 0;
    while (i < format.size() && format.at(i) != QLatin1Char('h') && format.at(i) != QLatin1Char('H'))
        ++i;
    while (i < format.size() && (format.at(i) == QLatin1Char('h') || format.at(i) == QLatin1Char('H')))
        ++i;
    qsizetype j = i;
    while (j < format.size() && !format.at(j).isLetter() && format.at(j) != QLatin1Char('\''))
        ++j;
    const QString sep = format.mid(i, j - i).trimmed();
    return sep.isEmpty() ? QStringLiteral(":") : sep;
}

QString FormatLogTimeStamp(const QDateTime &time, const QLocale &locale)
{
    const QString sep = LocaleTimeSeparator(locale);
    const QDate d = time.date();
    const QTime t = time.time();
    return QString::asprintf("%04d-%02d-%02d ", d.year(), d.month(), d.day()) + QString::asprintf("%02d", t.hour())
        + sep + QString::asprintf("%02d", t.minute()) + sep + QString::asprintf("%02d", t.second()) + sep
        + QString::asprintf("%03d", t.msec());
}

void AppendLogLine(const QString &fileName, const QString &text)
{
    // The system locale is read again at each call.
    AppendLogLine(fileName, text, QLocale::system());
}

#ifndef Q_OS_WIN
namespace {

// Log files that are pipes or devices, kept open for the whole run: a
// program reading a pipe would see its end at the first close.
QHash<QString, int> OpenPipes; // under LogFileLock

// The log file's descriptor for writing; kept: it stays in OpenPipes.
int OpenLogFd(const QString &fileName, bool &kept)
{
    kept = false;
    // A pipe kept from an earlier line is reused, so its reader never sees an end of stream
    // between lines.
    if (const int fd = OpenPipes.value(fileName, -1); fd >= 0) {
        kept = true;
        return fd;
    }
    // A pipe that no program reads would hold a blocking open for ever.
    const int fd =
        ::open(QFile::encodeName(fileName).constData(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    // For a FIFO, a non-blocking write-only open fails with ENXIO when nothing reads it, and that
    // case gets its own message.
    if (fd < 0) {
        const int error = errno;
        throw EInOutError(QStringLiteral("Cannot open log file \"%1\": %2")
                              .arg(QDir::toNativeSeparators(fileName),
                                   error == ENXIO ? QStringLiteral("No program reads the pipe at that name")
                                                  : qt_error_string(error)));
    }
    struct stat st {};
    // O_NONBLOCK was needed only for the open. It is cleared so that writes to a full pipe wait
    // instead of failing with EAGAIN.
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &st) != 0 || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(fd);
        throw EInOutError(QStringLiteral("Cannot open log file \"%1\": %2")
                              .arg(QDir::toNativeSeparators(fileName), qt_error_string(error)));
    }
    // Only non-regular files are kept. A regular file's descriptor is closed by the caller once
    // its line is written.
    if (!S_ISREG(st.st_mode)) {
        OpenPipes.insert(fileName, fd);
        kept = true;
    }
    return fd;
}

}
#endif

void AppendLogLine(const QString &fileName, const QString &text, const QLocale &locale)
{
    if (fileName.isEmpty())
        return;
    // The time stamp is taken under the lock, so stamps follow the order in which lines reach the
    // file.
    QMutexLocker lock(&LogFileLock);
    const QByteArray line = (QLatin1Char('[') + FormatLogTimeStamp(QDateTime::currentDateTime(), locale)
                             + QStringLiteral("] ") + text + QStringLiteral("\r\n"))
                                .toLocal8Bit();
#ifdef Q_OS_WIN
    // The file is opened again for each line. On a throw, QFile's destructor closes it.
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        throw EInOutError(
            QStringLiteral("Cannot open log file \"%1\": %2").arg(QDir::toNativeSeparators(fileName), f.errorString()));
    if (f.write(line) != line.size() || !f.flush())
        throw EInOutError(QStringLiteral("Cannot write log file \"%1\": %2")
                              .arg(QDir::toNativeSeparators(fileName), f.errorString()));
    f.close();
#else
    bool kept = false;
    const int fd = OpenLogFd(fileName, kept);
    int error = 0;
    // Partial writes continue from done, and EINTR retries. A zero return counts as EIO so the
    // loop cannot spin.
    for (qsizetype done = 0; done < line.size() && !error;) {
        const ssize_t n = ::write(fd, line.constData() + done, size_t(line.size() - done));
        if (n > 0)
            done += n;
        else if (n < 0 && errno != EINTR)
            error = errno;
        else if (n == 0)
            error = EIO;
    }
    // A regular file is always closed here, and a kept pipe only on error. The pipe is dropped
    // from OpenPipes, where removing a name that is not listed does nothing.
    if (error || !kept) {
        // A pipe whose reader went is opened again by the next line.
        OpenPipes.remove(fileName);
        // A close failure is reported only when the write succeeded, so the first error is the one
        // raised.
        if (::close(fd) != 0 && !error)
            error = errno;
    }
    if (error)
        throw EInOutError(QStringLiteral("Cannot write log file \"%1\": %2")
                              .arg(QDir::toNativeSeparators(fileName), qt_error_string(error)));
#endif
}

void OpenLogFile(const QString &fileName)
{
#ifndef Q_OS_WIN
    struct stat st {};
    // Only an existing non-regular file is opened. A missing name, a stat failure or a regular
    // file returns at once without taking the lock.
    if (fileName.isEmpty() || ::stat(QFile::encodeName(fileName).constData(), &st) != 0 || S_ISREG(st.st_mode))
        return;
    QMutexLocker lock(&LogFileLock);
    bool kept = false;
    const int fd = OpenLogFd(fileName, kept);
    // If the file turned regular between stat and open, its descriptor is not kept.
    if (!kept)
        ::close(fd);
#else
    Q_UNUSED(fileName);
#endif
}

// The appender keeps the system locale and the default Level.
TFileLogAppender *TFileLogAppender::CreateForFile(const QString &fileName)
{
    auto *appender = new TFileLogAppender();
    appender->FileName = fileName;
    return appender;
}

// Exceptions from AppendLogLine pass through to the logger's caller.
void TFileLogAppender::Append(const QString &messageLine)
{
    if (!FileName.isEmpty())
        AppendLogLine(FileName, messageLine, Locale);
}
