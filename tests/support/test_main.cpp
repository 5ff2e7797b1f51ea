// GoogleTest main for every core test: a QCoreApplication, and a private
// HOME/XDG tree so no test touches the real user's files or settings.
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace testenv {
void setHome(const QString &home);
}

int main(int argc, char **argv)
{
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/qv-test-home-XXXXXX"));
    const QByteArray h = home.path().toLocal8Bit();
    qputenv("HOME", h);
    qputenv("XDG_CONFIG_HOME", h + "/.config");
    qputenv("XDG_DATA_HOME", h + "/.local/share");
    qputenv("XDG_CACHE_HOME", h + "/.cache");
    qputenv("XDG_DOCUMENTS_DIR", h + "/Documents");
    const QByteArray servers =
        qgetenv("QV_SERVERS_DIR").isEmpty() ? QByteArray("/tmp/qv-servers") : qgetenv("QV_SERVERS_DIR");
    if (qgetenv("ODBCSYSINI").isEmpty())
        qputenv("ODBCSYSINI", servers);
    if (qgetenv("ODBCINI").isEmpty())
        qputenv("ODBCINI", servers + "/odbc.ini");
    QStandardPaths::setTestModeEnabled(false);
    testenv::setHome(home.path());
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
