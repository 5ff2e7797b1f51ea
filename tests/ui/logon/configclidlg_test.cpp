// The DB2 CLI driver dialog: a blank folder is refused with its message and
// the dialog stays; OK stores the folder and puts its bin folder on the path.
#include "db/adapters/db2/UDB2Util.h"
#include "support/ScopedEnv.h"
#include "support/ScriptedPrompts.h"
#include "ui/logon/UConfigCliDlg.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

class ConfigCliDlgTest : public QObject {
    Q_OBJECT
private slots:
    void blankIsRefusedThenOkSaves()
    {
        SaveCLIDriverFolder(QStringLiteral("   "));
        TConfigCliDlg dlg;
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Configure DB2 CLI Driver"));
        const QString folder = QDir::homePath() + QStringLiteral("/clidriver");
        ScriptedPrompts prompts;
        prompts->Expect(TPromptKind::Information);
        QTimer::singleShot(0, this, [&] {
            QCOMPARE(dlg.edtFolder->text(), QStringLiteral("   "));
            dlg.btnSave->click();
            // The refusal leaves the dialog open; then a folder is filled in.
            QVERIFY(dlg.isVisible());
            QCOMPARE(dlg.focusWidget(), dlg.edtFolder);
            dlg.edtFolder->setText(folder);
            dlg.btnSave->click();
        });
        QVERIFY(dlg.Execute());
        QCOMPARE(prompts->Calls.size(), 1);
        QCOMPARE(prompts->Last().title, QStringLiteral("Quorvane"));
        QCOMPARE(prompts->Last().text, QStringLiteral("Please enter DB2 CLI driver folder."));
        QVERIFY(prompts->Unexpected.isEmpty());
        QCOMPARE(LoadCLIDriverFolder(), folder);
        QFile conf(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                   + QStringLiteral("/environment.d/60-quorvane-path.conf"));
        QVERIFY(conf.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromLocal8Bit(conf.readAll()).contains(folder + QStringLiteral("/bin")));
    }

    void browseTakesTheChosenFolder()
    {
        TConfigCliDlg dlg;
        dlg.edtFolder->setText(QStringLiteral(" /opt/old "));
        ScriptedPrompts prompts;
        prompts->ExpectText(TPromptKind::Folder, QStringLiteral("/opt/ibm/clidriver"));
        dlg.btnBrowse->click();
        QCOMPARE(prompts->Last().title, QStringLiteral("DB2 CLI Driver Folder"));
        QCOMPARE(prompts->Last().value, QStringLiteral("/opt/old"));
        QCOMPARE(dlg.edtFolder->text(), QStringLiteral("/opt/ibm/clidriver"));
        prompts->ExpectText(TPromptKind::Folder, QString(), false);
        dlg.btnBrowse->click();
        QCOMPARE(dlg.edtFolder->text(), QStringLiteral("/opt/ibm/clidriver"));
        QVERIFY(prompts->Unexpected.isEmpty());
    }

    void cancelSavesNothing()
    {
        SaveCLIDriverFolder(QStringLiteral("/opt/old"));
        TConfigCliDlg dlg;
        QTimer::singleShot(0, this, [&] {
            dlg.edtFolder->setText(QStringLiteral("/opt/new"));
            dlg.btnCancel->click();
        });
        QVERIFY(!dlg.Execute());
        QCOMPARE(LoadCLIDriverFolder(), QStringLiteral("/opt/old"));
    }

    // A search path or setting that cannot be written: the error names the
    // file, the dialog stays open and reports nothing saved.
    void aFailedSaveIsShownAndTheDialogStays_data()
    {
        QTest::addColumn<QString>("blocked"); // below the configuration folder; "" = the folder itself
        QTest::addColumn<QString>("file");    // below the configuration folder
        QTest::addColumn<QString>("folder");  // the one that cannot be made
        QTest::newRow("search path") << QString() << QStringLiteral("/environment.d/60-quorvane-path.conf")
                                     << QStringLiteral("/environment.d");
        QTest::newRow("driver folder setting")
            << QStringLiteral("/Kelvaron") << QStringLiteral("/Kelvaron/registry.ini") << QStringLiteral("/Kelvaron");
    }
    void aFailedSaveIsShownAndTheDialogStays()
    {
        QFETCH(QString, blocked);
        QFETCH(QString, file);
        QFETCH(QString, folder);
        QTemporaryDir dir;
        // A regular file where a folder belongs: not even root can write below it.
        const QString config = dir.path() + QStringLiteral("/config");
        if (!blocked.isEmpty())
            QVERIFY(QDir().mkpath(config));
        QFile block(config + blocked);
        QVERIFY(block.open(QIODevice::WriteOnly));
        block.close();
        const testenv::ScopedEnv scoped({{"XDG_CONFIG_HOME", config}});

        TConfigCliDlg dlg;
        ScriptedPrompts prompts;
        prompts->Expect(TPromptKind::Error);
        bool stillOpen = false;
        QTimer::singleShot(0, this, [&] {
            dlg.edtFolder->setText(QStringLiteral("/opt/clidriver"));
            dlg.btnSave->click();
            stillOpen = dlg.isVisible();
            dlg.btnCancel->click();
        });
        const bool saved = dlg.Execute();
        QVERIFY(!saved);
        QVERIFY(stillOpen);
        QCOMPARE(prompts->Calls.size(), 1);
        QCOMPARE(prompts->Last().kind, TPromptKind::Error);
        QCOMPARE(
            prompts->Last().text,
            QStringLiteral("Unable to write to %1: cannot create the folder %2").arg(config + file, config + folder));
    }
};

int main(int argc, char **argv)
{
    // Settings and the search-path file go to a private home, never the user's.
    QTemporaryDir home;
    const QByteArray h = home.path().toLocal8Bit();
    qputenv("HOME", h);
    qputenv("XDG_CONFIG_HOME", h + "/.config");
    qputenv("XDG_DATA_HOME", h + "/.local/share");
    QApplication app(argc, argv);
    ConfigCliDlgTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "configclidlg_test.moc"
