// Pictures of the windows as a user sees them: the logon window on each
// database type. scripts/screenshots.sh saves them to docs/screenshots;
// under ctest they go to a temporary folder, so the run checks that every
// window can be drawn.
#include "platform/gui/UScreenshot.h"
#include "support/LogonWindowFixture.h"
#include "support/TestEnv.h"
#include "support/UiTestMain.h"

#include <QImage>
#include <QTabWidget>

class ScreenshotsTest : public QObject {
    Q_OBJECT
    QString m_folder;

private slots:
    void initTestCase()
    {
        m_folder = qEnvironmentVariable("QV_SCREENSHOT_DIR");
        if (m_folder.isEmpty())
            m_folder = testenv::makeTempDir("screenshots");
    }

    void logonWindowOnEachType()
    {
        ScriptedPrompts prompts;
        LogonWindowFixture f;
        for (const QString &type : TSwitchableDBLogonForm::DBTypeNames()) {
            f.choose(type);
            f.window->adjustSize();
            QTest::qWait(20);
            QString name = type.toLower().remove(' ');
            const QString file = m_folder + "/logon-" + name + ".png";
            SaveScreenshot(f.window.get(), file);
            const QImage image(file);
            QVERIFY(!image.isNull());
            // Nothing of the form may be cut off.
            QVERIFY(f.form()->height() >= f.form()->minimumSizeHint().height());
            QVERIFY(f.form()->width() >= f.form()->minimumSizeHint().width());
        }
        // The SSH page of the MySQL form.
        f.choose("MySQL");
        f.control<QTabWidget>("pgc1")->setCurrentIndex(1);
        f.check("chkUseSSH", true);
        QTest::qWait(20);
        SaveScreenshot(f.window.get(), m_folder + "/logon-mysql-ssh.png");
        QVERIFY(prompts->Unexpected.isEmpty());
    }
};

QV_UI_TEST_MAIN(ScreenshotsTest)
#include "screenshots_test.moc"
