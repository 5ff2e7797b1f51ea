#pragma once
// The per-user configuration folder (registry store, search-path file) made
// unwritable, or full, for the life of the object.
#include "support/SmallFileSystem.h"
#include "support/TestEnv.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>

namespace testenv {

// Tests run as root, who ignores permission bits, so the folder is a regular
// file: nothing can be created below it by anyone.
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

// The per-user configuration folder on a small file system of its own,
// mounted while the object lives, so a test can fill it.
class SmallDiskConfigHome {
public:
    SmallDiskConfigHome() : m_old(qgetenv("XDG_CONFIG_HOME")), m_fs(QStringLiteral("64k"))
    {
        if (m_fs.mounted())
            qputenv("XDG_CONFIG_HOME", m_fs.path.toLocal8Bit());
    }
    ~SmallDiskConfigHome() { qputenv("XDG_CONFIG_HOME", m_old); }
    SmallDiskConfigHome(const SmallDiskConfigHome &) = delete;
    SmallDiskConfigHome &operator=(const SmallDiskConfigHome &) = delete;

    bool mounted() const { return m_fs.mounted(); }
    const QString &reason() const { return m_fs.reason; }
    const QString &home() const { return m_fs.path; }
    // Takes every free block.
    void fill() const
    {
        QFile filler(m_fs.path + QStringLiteral("/filler"));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {}
    }

private:
    QByteArray m_old;
    SmallFileSystem m_fs;
};

}
