/*
 * Writes bytes at an offset of an open file through its descriptor, checks by device and inode
 * that a path still names that file, and throws an errno as a file error.
 */
#include "platform/dbf/DbfFileIo.h"

#include "platform/dac/DacFailure.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace dbf {

int writeAt(QFile &file, qint64 pos, QByteArrayView bytes)
{
    const int fd = file.handle();
    qint64 done = 0;
    while (done < bytes.size()) {
        // pwrite leaves the descriptor's offset alone; a short write carries on from where it
        // stopped.
        const ssize_t n = ::pwrite(fd, bytes.data() + done, size_t(bytes.size() - done), off_t(pos + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        // A write of nothing without an error would loop forever, so it counts as EIO.
        if (n == 0)
            return EIO;
        done += n;
    }
    return 0;
}

bool pathNamesFile(const QString &path, const QFile &file)
{
    struct stat named, open;
    if (::stat(QFile::encodeName(path).constData(), &named) != 0 || ::fstat(file.handle(), &open) != 0)
        return false;
    return named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

void failWrite(const QString &what, int error)
{
    dac::RaiseFileError(QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(strerror(error))), error);
}

}
