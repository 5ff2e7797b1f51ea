// Pictures of the windows as a user sees them: the logon window on each
// database type, the main window logged on, the about box and the
// start-a-task dialog. scripts/screenshots.sh saves them to docs/screenshots;
// under ctest they go to a temporary folder, so the run checks that every
// window can be drawn.
#include "gui/UScreenshot.h"
#include "platform/UMruList.h"
#include "support/LogonWindowFixture.h"
#include "support/MainFormFixture.h"
#include "support/ScreenshotFolder.h"
#include "support/TestEnv.h"
#include "support/UiTestMain.h"
#include "ui/dialogs/UAboutBoxDialog.h"
#include "ui/dialogs/UAppSettings.h"
#include "ui/mainwindow/UDialogFactory.h"
#include "ui/taskforms/UStartTaskDlg.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabBar>
#include <QTreeWidget>

#include "db/UDBObjectFactory.h"
#include "db/UTableCreator.h"
#include "gui/UHyperLink.h"
#include "shell/ULog.h"
#include "ui/dialogs/UExceptionReportDlg.h"
#include "ui/dialogs/UNotifyUpdateDlg.h"
#include "ui/mainwindow/UCreateTableDlg.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

class ScreenshotsTest : public QObject {
    Q_OBJECT
    QString m_folder;

private slots:
    // Every picture goes under this folder; what the folder is depends on how the test is run.
    void initTestCase() { m_folder = screenshotFolder(); }

    void logonWindowOnEachType()
    {
        ScriptedPrompts prompts;
        LogonWindowFixture f;
        // Each database type is chosen in turn on one window. The file name is the type
        // lower-cased with spaces removed, so a type "Ab Cd" gives logon-abcd.png.
        for (const QString &type : TSwitchableDBLogonForm::DBTypeNames()) {
            f.choose(type);
            // Resizes the window to the form just chosen before it is captured and measured
            // against the form's minimum size.
            f.window->adjustSize();
            // A short wait lets the layout and paint events for the new form run before the
            // capture.
            QTest::qWait(20);
            QString name = type.toLower().remove(' ');
            const QString file = m_folder + "/logon-" + name + ".png";
            SaveScreenshot(f.window.get(), file);
            // Loading the file back proves that a readable picture was written.
            const QImage image(file);
            QVERIFY(!image.isNull());
            // Nothing of the form may be cut off.
            QVERIFY(f.form()->height() >= f.form()->minimumSizeHint().height());
            QVERIFY(f.form()->width() >= f.form()->minimumSizeHint().width());
        }
        // The SSH page of the MySQL form.
        f.choose("MySQL");
        // Page index 1 of pgc1, the page the comment above calls the SSH page, is shown with
        // chkUseSSH ticked before the capture.
        f.control<QTabWidget>("pgc1")->setCurrentIndex(1);
        f.check("chkUseSSH", true);
        QTest::qWait(20);
        SaveScreenshot(f.window.get(), m_folder + "/logon-mysql-ssh.png");
        // Every prompt raised during the run must have been one the test expected.
        QVERIFY(prompts->Unexpected.isEmpty());
    }

    void errorReport()
    {
        QMainWindow main;
        main.setWindowTitle("Quorvane");
        main.setCentralWidget(new QLabel("  The window that was active when the error happened"));
        main.resize(640, 400);
        main.show();
        main.activateWindow();
        // The main window has to be active before TakeScreenshot, so the picture is of it and not
        // of the report dialog.
        QVERIFY(QTest::qWaitForWindowActive(&main));
        TLog::GlobalLogger()->LogDebug("Start quorvane");
        TLog::GlobalLogger()->LogError("Could not open the table \"photos\": no such table");
        // The capture is stored first and later read by LoadScreenshot. Creating the dialog before
        // this call would put the dialog in the picture.
        TakeScreenshot();
        QVERIFY(!ScreenshotFile().isEmpty());
        TExceptionReportDlg dialog;
        dialog.ErrorMessage = "Could not open the table \"photos\": no such table";
        dialog.LoadScreenshot();
        dialog.PrepareReport();
        dialog.show();
        QTest::qWait(20);
        SaveScreenshot(&dialog, m_folder + "/error-report.png");
    }

    void createTable()
    {
        // The creator is declared before the dialog, so it is destroyed after it, and the pointer
        // the dialog holds stays valid for the dialog's whole life.
        std::unique_ptr<TTableCreator> creator(TDBObjectFactory::CreateTableCreator("SQLite"));
        TCreateTableDlg dialog;
        dialog.SetTableCreator(creator.get());
        dialog.SetDBDictionary(nullptr);
        // Name=type pairs that LoadFieldList turns into rows of grdColumns.
        QStringList fields{"id=INTEGER", "title=NVARCHAR(255)", "photo=BLOB", "taken=DATETIME"};
        dialog.SetTableName("photos");
        dialog.SetFieldList(&fields);
        dialog.LoadFieldList();
        // Row 0 (id) gets not null, primary key and auto-increment before the first picture.
        dialog.grdColumns->item(0, TCreateTableDlg::clmNotNull)->setCheckState(Qt::Checked);
        dialog.grdColumns->item(0, TCreateTableDlg::clmPK)->setCheckState(Qt::Checked);
        dialog.grdColumns->item(0, TCreateTableDlg::clmAutoInc)->setCheckState(Qt::Checked);
        dialog.show();
        QTest::qWait(20);
        SaveScreenshot(&dialog, m_folder + "/create-table.png");
        // Adds one index row and fills its name, column and kind, then pmiViewSQL switches to the
        // SQL that the dialog builds.
        dialog.btnInsertIndex->click();
        dialog.grdIndexes->item(0, 0)->setText("ix_taken");
        dialog.grdIndexes->item(0, 1)->setText("taken");
        dialog.grdIndexes->item(0, 2)->setText("NON_UNIQUE");
        dialog.pmiViewSQL->trigger();
        QTest::qWait(20);
        SaveScreenshot(&dialog, m_folder + "/create-table-sql.png");
    }

    void updateNotice()
    {
        TNotifyUpdateDlg dialog;
        // The notice is filled by hand, so no update check or network request is involved.
        dialog.LatestVersion = "1.1";
        dialog.lblHeader->setText("Updates are available for Quorvane, version 1.1");
        dialog.lblLink->setText("https://www.kelvaron.com/quorvane/");
        dialog.show();
        QTest::qWait(20);
        SaveScreenshot(&dialog, m_folder + "/update-notice.png");
    }

    // The main window logged on to a database with a few tables, two query tabs open.
    void mainWindowLoggedOn()
    {
        const QString file = testenv::makeTempDir("shots") + "/shop.db";
        {
            // A separate connection named "shots" builds the file. The inner scope ends the
            // QSqlDatabase handle before removeDatabase, which Qt requires for a connection that
            // is no longer in use.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "shots");
            db.setDatabaseName(file);
            QVERIFY(db.open());
            for (const char *sql : {"create table customers (id integer primary key, name text, photo blob)",
                                    "create table documents (id integer primary key, title text, body blob)",
                                    "create table invoices (id integer primary key, pdf blob)",
                                    "create table products (id integer primary key, picture blob)",
                                    "create view recent_documents as select id, title from documents"})
                QVERIFY(QSqlQuery(db).exec(sql));
            db.close();
        }
        QSqlDatabase::removeDatabase("shots");
        ScriptedPrompts prompts;
        ScriptedLogon logon;
        logon.installOnApp();
        // The scripted logon answers the logon dialog with this SQLite file, so actLogon connects
        // without a user.
        logon.sqlite(file);
        {
            // The form lives in its own scope, so it is logged off and destroyed before the logon
            // dialog is cleared and AppInstance is deleted.
            TMainForm form;
            form.resize(900, 600);
            form.show();
            form.actLogon->trigger();
            form.actNewSql->trigger();
            form.actNewSql->trigger();
            QTest::qWait(50);
            SaveScreenshot(&form, m_folder + "/main-window.png");
            // One top-level node in the tree for the one connection.
            QVERIFY(form.tvDB->topLevelItemCount() == 1);
            form.actLogoff->trigger();
        }
        // Clears the logon dialog set for the app before the global instance is deleted, so the
        // later tests do not see it.
        TQuorvane::SetLogonDialog({});
        delete AppInstance;
    }

    void aboutBox()
    {
        TAboutBoxDialog about;
        about.ProductName = "Quorvane";
        about.Copyright = TDialogFactory::CopyrightNotice();
        TAboutBox box;
        about.Fill(&box);
        box.show();
        QTest::qWait(20);
        SaveScreenshot(&box, m_folder + "/about.png");
        QVERIFY(box.width() >= box.minimumSizeHint().width());
    }

    void startTaskDialog()
    {
        // Each command does nothing, because only the drawing of the dialog is checked.
        struct NoCommands : IStartTaskCommands {
            void StartImportLob() override {}
            void StartExportLob() override {}
            void LoadImportTask() override {}
            void LoadExportTask() override {}
            void OpenImportTaskFile(const QString &) override {}
            void OpenExportTaskFile(const QString &) override {}
        } commands;
        // A static setting, set before the dialog is built.
        TAppSettings::ShowLaunch = true;
        TStartTaskDlg dialog(&commands);
        dialog.show();
        QTest::qWait(20);
        SaveScreenshot(&dialog, m_folder + "/start-task.png");
        QVERIFY(dialog.width() >= dialog.minimumSizeHint().width());
    }
};

QV_UI_TEST_MAIN(ScreenshotsTest)
#include "screenshots_test.moc"
