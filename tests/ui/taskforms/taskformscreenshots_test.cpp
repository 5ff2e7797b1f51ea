// Pictures of the task forms during and after a run, and of the batch-file
// dialog, drawn offscreen. scripts/screenshots.sh saves them to
// docs/screenshots; under ctest they go to a temporary folder. Each window
// also shows that a screen reader finds a name for every input and button.
#include "db/UDBLogonOption.h"
#include "gui/UScreenshot.h"
#include "lob/ULobExportSession.h"
#include "lob/ULobImportSession.h"
#include "lob/UVarnell.h"
#include "support/AccessibleNames.h"
#include "support/ScreenshotFolder.h"
#include "support/ScriptedPrompts.h"
#include "support/TaskFormFixture.h"
#include "support/UiTestMain.h"
#include "ui/dialogs/UVarnellOptionDlg.h"
#include "ui/taskforms/ULobExportForm.h"
#include "ui/taskforms/ULobImportForm.h"
#include "ui/taskforms/ULobMergeForm.h"
#include "ui/taskforms/ULogonBatchFileCreateDlg.h"
#include "ui/taskforms/USessionSaveDlg.h"
#include "ui/taskforms/UTaskSchedulerForm.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>

using namespace taskforms;

// Each test builds a task form or dialog over a SQLite database filled in initTestCase and saves
// PNG pictures of it, at rest, halfway through a run, or after it, into the folder from
// screenshotFolder. save first checks through unnamed that every input and button the window holds
// has an accessible name, and fails with their list otherwise. shootHalfway hooks a progress bar,
// so the picture is taken from inside the run started by the click that follows it. The forms and
// dialogs are shown before they are saved; the scheduler list is only checked for names.
class TaskFormScreenshotsTest : public QObject {
    Q_OBJECT
    QString m_folder;
    Backend m_db{QStringLiteral("SQLite"), QString()};

    // The name check comes before the file is written. Loading the file back as a QImage shows
    // that a picture was actually saved.
    void save(QWidget *w, const QString &name)
    {
        QVERIFY2(unnamed(w).isEmpty(), qPrintable(unnamed(w).join(", ")));
        const QString file = m_folder + "/" + name + ".png";
        SaveScreenshot(w, file);
        QVERIFY(!QImage(file).isNull());
    }
    // Shoots the form once the bar passes the middle of the run.
    void shootHalfway(QDialog *form, QProgressBar *bar, const QString &name)
    {
        // The flag is shared by all copies of the lambda, so only the first qualifying bar value
        // takes a picture.
        auto shot = std::make_shared<bool>(false);
        // The form is the context object, so the connection ends when the form is destroyed.
        connect(bar, &QProgressBar::valueChanged, form, [=, this](int v) {
            // maximum > 1 skips a bar that has not been given its total yet. With a maximum of
            // 3000, the picture is taken at the first value of 1500 or more.
            if (!*shot && bar->maximum() > 1 && v * 2 >= bar->maximum()) {
                *shot = true;
                save(form, name);
            }
        });
    }

private slots:
    void initTestCase()
    {
        m_folder = screenshotFolder();
        InstallTaskDialogs();
        m_db.sqliteFile = testenv::makeTempDir("shots") + "/shots.db";
        QList<QByteArray> values;
        // 3000 rows make the run long enough for the bar to pass its middle in steps of 30.
        for (int i = 0; i < 3000; ++i)
            values << sample(i);
        m_db.makeTable("documents", values);
        // The table is created empty to receive the import.
        m_db.makeTable("imported", {});
        m_db.logon();
    }

    void exportForm()
    {
        ScriptedPrompts prompts;
        TLobExportForm form;
        form.InitLists();
        // An empty schema is passed for SQLite.
        form.SelectTable(QString(), "documents");
        form.deSaveTo->setText(testenv::makeTempDir("shot-export"));
        form.show();
        save(&form, "export-form");
        shootHalfway(&form, form.pbSave, "export-form-running");
        form.btnExport->click();
        save(&form, "export-form-done");
        form.pgcOutput->setCurrentIndex(1);
        save(&form, "export-form-log");
        // Saves the session from the run, but the picture is already taken.
        form.Session()->SaveToFile(testenv::makeTempDir("t") + "/e.elt");
    }

    void importForm()
    {
        const QString in = testenv::makeTempDir("shot-in");
        // The numbers are padded to four digits, scan0000.dat to scan1999.dat, so the names sort
        // in numeric order.
        for (int i = 0; i < 2000; ++i)
            writeAll(in + QStringLiteral("/scan%1.dat").arg(i, 4, 10, QLatin1Char('0')), sample(i));
        ScriptedPrompts prompts;
        TLobImportForm form;
        form.InitLists();
        form.SelectTable(QString(), "imported");
        choose(form.cbNameField, "name");
        form.edtLoadFolder->setText(in);
        form.show();
        shootHalfway(&form, form.pbSave, "import-form-running");
        form.btnImport->click();
        save(&form, "import-form-done");
        form.Session()->SaveToFile(testenv::makeTempDir("t") + "/i.ilt");
    }

    void mergeForm()
    {
        ScriptedPrompts prompts;
        TLobMergeForm form;
        form.InitLists();
        choose(form.cbTable, "documents");
        form.edtSaveFile->setText(testenv::makeTempDir("shot-merge") + "/documents.bin");
        form.show();
        shootHalfway(&form, form.pbSave, "merge-form-running");
        form.btnSave->click();
        // Two runs leave two summary lines on the output page saved below.
        form.btnSave->click();
        form.pgcOutput->setCurrentIndex(1);
        save(&form, "merge-form-done");
    }

    void dialogs()
    {
        ScriptedPrompts prompts;
        TLogonBatchFileCreateDlg batch;
        // The batch dialog takes the logon options of the SQLite logon made in initTestCase.
        TLogonOption *option = TVarnell::VarnellInstance()->DBObjectFactory->GetDBLogon()->GetLogonOption();
        batch.SetOptions(option, option);
        batch.SetParamName("task");
        batch.SetSessionFile(QDir::homePath() + "/Documents/Quorvane/documents.elt");
        batch.ShowLogons();
        batch.show();
        save(&batch, "batch-file-dialog");

        TSessionSaveDlg saveDlg;
        saveDlg.lblSessionDesc->setText("Save Session (From : documents  To : /home/user/export)");
        saveDlg.edtSessionFile->setText("documents");
        saveDlg.show();
        save(&saveDlg, "save-session-dialog");

        TVarnellOptionDlg options;
        options.show();
        save(&options, "options-dialog");

        TTaskSchedulerForm list;
        list.show();
        // The scheduler list is checked for accessible names, but no picture is saved.
        QCOMPARE(unnamed(&list), QStringList());
    }
};

QV_UI_TEST_MAIN(TaskFormScreenshotsTest)
#include "taskformscreenshots_test.moc"
