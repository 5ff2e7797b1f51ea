#pragma once
// main() of a window test: a private HOME/XDG tree (settings, saved logons and
// known hosts never touch the user's), the test odbc.ini of the live servers,
// then the Qt Test run of the class.
#include "support/TestEnv.h"
#include "support/UScriptedPromptService.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace testenv {
void setHome(const QString &home);
}

// TApplication: the program's own application object where a test needs what it installs.
template <class TTest, class TApplication = QApplication>
int RunUiTest(int argc, char **argv)
{
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/qv-uitest-home-XXXXXX"));
    const QByteArray h = home.path().toLocal8Bit();
    qputenv("HOME", h);
    qputenv("XDG_CONFIG_HOME", h + "/.config");
    qputenv("XDG_DATA_HOME", h + "/.local/share");
    qputenv("XDG_CACHE_HOME", h + "/.cache");
    const QByteArray servers =
        qgetenv("QV_SERVERS_DIR").isEmpty() ? QByteArray("/tmp/qv-servers") : qgetenv("QV_SERVERS_DIR");
    if (qgetenv("ODBCSYSINI").isEmpty())
        qputenv("ODBCSYSINI", servers);
    if (qgetenv("ODBCINI").isEmpty())
        qputenv("ODBCINI", servers + "/odbc.ini");
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    testenv::setHome(home.path());
    TApplication app(argc, argv);
    // No real dialog may block a test: a prompt outside a test's own script
    // is answered as a cancel and fails the run.
    TScopedScriptedPrompts unscripted;
    TTest test;
    const int failed = QTest::qExec(&test, argc, argv);
    if (!unscripted->Unexpected.isEmpty()) {
        qCritical("Prompts no test scripted: %s", qPrintable(unscripted->Unexpected.join(" | ")));
        return failed + 1;
    }
    return failed;
}

#define QV_UI_TEST_MAIN(TestClass)                                                                                     \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        return RunUiTest<TestClass>(argc, argv);                                                                       \
    }

#define QV_UI_TEST_MAIN_WITH(TestClass, ApplicationClass)                                                              \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        return RunUiTest<TestClass, ApplicationClass>(argc, argv);                                                     \
    }
