// The built program started with no parameters under a real X server shows
// the logon window at once; the test then ends it.
#include "shell/URegistryUtil.h"
#include "support/UiTestMain.h"

#include <QProcess>
#include <QStandardPaths>

class XvfbStartTest : public QObject {
    Q_OBJECT
private slots:
    void logonWindowAppearsAtStart()
    {
        if (QStandardPaths::findExecutable("xvfb-run").isEmpty()
            || QStandardPaths::findExecutable("xwininfo").isEmpty())
            QSKIP("xvfb-run and xwininfo are installed by scripts/install-deps.sh");
        // The program shares this test's private home, where the start-up
        // update check is pointed at a port where nobody listens.
        WriteRegString(QStringLiteral("Software\\Kelvaron\\Quorvane"), QStringLiteral("WebSite"),
                       QStringLiteral("http://127.0.0.1:1/"));
        // Waits up to 20 s for the window, lists the window tree, ends the program.
        const QString script =
            QStringLiteral("\"$QV_BINARY\" & pid=$!\n"
                           "for i in $(seq 1 40); do\n"
                           "  if xwininfo -root -tree | grep -q '\"Quorvane Logon\"'; then break; fi\n"
                           "  sleep 0.5\n"
                           "done\n"
                           "xwininfo -root -tree\n"
                           "kill $pid; wait $pid\n");
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("QT_QPA_PLATFORM");
        env.insert("QV_BINARY", QStringLiteral(QV_BINARY));
        run.setProcessEnvironment(env);
        run.start("xvfb-run", {"-a", "-s", "-screen 0 1024x768x24", "sh", "-c", script});
        QVERIFY(run.waitForFinished(60000));
        const QString tree = QString::fromLocal8Bit(run.readAllStandardOutput());
        QVERIFY2(tree.contains("\"Quorvane Logon\""), qPrintable(tree + run.readAllStandardError()));
        // The main window under its start caption.
        QVERIFY(tree.contains("\"Varnell\""));
    }
};

QV_UI_TEST_MAIN(XvfbStartTest)
#include "xvfbstart_test.moc"
