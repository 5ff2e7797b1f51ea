#pragma once
// The per-user configuration folder (registry store, search-path file) made
// unwritable for the life of the object. Tests run as root, who ignores
// permission bits, so the folder is a regular file: nothing can be created
// below it by anyone.
#include "support/TestEnv.h"

#include <QByteArray>
#include <QFile>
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

}
