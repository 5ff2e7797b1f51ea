#pragma once
// An advisory lock (flock) on an open file: exclusive for writers, shared for
// readers, who then never see a write half done. flock belongs to the
// open file, not to the process: two opens of one file exclude each other
// even in one process, and closing another descriptor of the file does not
// drop it. Programs that do not ask for the lock are not held back by it.
#include <QFile>
#include <QString>

namespace dbf {

// How long a writer waits for another run's write to end; one record is
// written at a time, so a holder this long is stuck or writes a huge value.
const int kLockWaitMs = 5000;

class FileLock {
public:
    // Waits up to waitMs for the lock on the open file. Throws
    // EDatabaseError(busyMessage) when another holder keeps it that long, and
    // EInOutError when the system cannot lock the file at all.
    enum class Mode { Exclusive, Shared };
    FileLock(QFile &file, int waitMs, const QString &busyMessage, Mode mode = Mode::Exclusive);
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

private:
    int m_fd = -1;
};

}
