#include "platform/dbf/DbfLock.h"

#include "platform/Exceptions.h"

#include <QDeadlineTimer>
#include <QDir>
#include <cerrno>
#include <cstring>
#include <sys/file.h>
#include <thread>

namespace dbf {

FileLock::FileLock(QFile &file, int waitMs, const QString &busyMessage, Mode mode)
{
    const int fd = file.handle();
    const QDeadlineTimer deadline(waitMs);
    // Polled rather than blocking, so that the wait has an end; a writer holds
    // the lock for one record, so short naps find it free soon.
    for (;;) {
        if (flock(fd, (mode == Mode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0)
            break;
        const int error = errno;
        if (error != EWOULDBLOCK && error != EINTR)
            throw EInOutError(
                QStringLiteral("Cannot lock %1: %2")
                    .arg(QDir::toNativeSeparators(file.fileName()), QString::fromLocal8Bit(strerror(error))));
        if (deadline.hasExpired())
            throw EDatabaseError(busyMessage);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    m_fd = fd;
}

FileLock::~FileLock()
{
    flock(m_fd, LOCK_UN);
}

}
