#pragma once
// The per-user configuration folder (registry store, search-path file) made
// unwritable, or full, for the life of the object. Tests run as root, who ignores
// permission bits, so the folder is a regular file: nothing can be created
// below it by anyone.
#include "support/TestEnv.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QtGlobal>

namespace testenv {

class UnwritableConfigHome {
public:
    UnwritableConfigHome() : m_old(qgetenv("XDG_CONFIG_HOME"))
    {
        m_home = makeTempDir(QStringLiteral("unwritable")) + QStringLiteral("/config");
        QFile f(m_home);
        if (f.open(QIODevice::WriteOnly))
            f.write("a file where the configuration folder belongs\n");
        qputenv("XDG_CONFIG_HOME", m_home.toLocal8Bit());
    }
    ~UnwritableConfigHome() { qputenv("XDG_CONFIG_HOME", m_old); }
    UnwritableConfigHome(const UnwritableConfigHome &) = delete;
    UnwritableConfigHome &operator=(const UnwritableConfigHome &) = delete;

    // The regular file that stands where the folder should be.
    const QString &home() const { return m_home; }

private:
    QByteArray m_old;
    QString m_home;
};

// The per-user configuration folder on a small file system of its own (a
// tmpfs, mounted while the object lives), so a test can fill it. Mounting
// needs root with CAP_SYS_ADMIN: mounted() says whether it worked.
class SmallDiskConfigHome {
public:
    SmallDiskConfigHome() : m_old(qgetenv("XDG_CONFIG_HOME")), m_home(makeTempDir(QStringLiteral("smalldisk")))
    {
        m_mounted = QProcess::execute(QStringLiteral("mount"),
                                      {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                       QStringLiteral("size=64k"), QStringLiteral("tmpfs"), m_home})
                    == 0;
        if (m_mounted)
            qputenv("XDG_CONFIG_HOME", m_home.toLocal8Bit());
    }
    ~SmallDiskConfigHome()
    {
        qputenv("XDG_CONFIG_HOME", m_old);
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {m_home});
    }
    SmallDiskConfigHome(const SmallDiskConfigHome &) = delete;
    SmallDiskConfigHome &operator=(const SmallDiskConfigHome &) = delete;

    bool mounted() const { return m_mounted; }
    const QString &home() const { return m_home; }
    // Takes every free block.
    void fill() const
    {
        QFile filler(m_home + QStringLiteral("/filler"));
        if (!filler.open(QIODevice::WriteOnly))
            return;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }

private:
    QByteArray m_old;
    QString m_home;
    bool m_mounted = false;
};

}
