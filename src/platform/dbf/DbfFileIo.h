#pragma once
// Writes to the table and memo files that keep the system's reason for a
// refusal: a full disk must read "No space left on device" and stop a run,
// not "Unknown error" after a short write.
#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QString>

namespace dbf {

// A path as messages name it.
inline QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Writes all of bytes at pos of the open file (its position is left alone);
// 0, or the errno of the refusal.
int writeAt(QFile &file, qint64 pos, QByteArrayView bytes);

// Whether path still names the open file (the same device and inode): false
// when the file was deleted, or another file was moved or created in its place.
bool pathNamesFile(const QString &path, const QFile &file);

// Throws EInOutError "<what>: <the system's message>", or EFatalInOutError
// when no later write can succeed either (full disk, quota, I/O error).
[[noreturn]] void failWrite(const QString &what, int error);

}
