/*
 * Mounts a tmpfs of a chosen size on a new folder when running as root, and unmounts it and
 * removes the folder in the destructor; reason holds why no mount happened.
 */
#include "support/SmallFileSystem.h"

#include "support/TestEnv.h"

#include <QDir>
#include <QProcess>
#include <unistd.h>

namespace testenv {

namespace {

// Returns an empty string on success, or a message naming the program; one still running after 30
// seconds is killed.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return program + QStringLiteral(" did not finish");
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    return QString();
}

}

SmallFileSystem::SmallFileSystem(const QString &size, const QString &parent)
{
    if (geteuid() != 0) {
        reason = QStringLiteral("mounting a tmpfs needs root");
        return;
    }
    path = parent.isEmpty() ? makeTempDir(QStringLiteral("smallfs"))
                            : QDir(parent).filePath(uniqueName(QStringLiteral("qv-smallfs")));
    QDir().mkpath(path);
    reason = run(QStringLiteral("mount"), {"-t", "tmpfs", "-o", "size=" + size, "tmpfs", path});
    m_mounted = reason.isEmpty();
}

SmallFileSystem::~SmallFileSystem()
{
    // A lazy unmount follows when the plain one fails, so the folder removal below does not reach
    // into a still-mounted tmpfs.
    if (m_mounted && !run(QStringLiteral("umount"), {path}).isEmpty())
        run(QStringLiteral("umount"), {"-l", path});
    if (!path.isEmpty())
        QDir(path).removeRecursively();
}

}
