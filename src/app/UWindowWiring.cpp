/*
 * Fills the main window's opener table with lambdas that forward to the task form functions. The
 * window's parent argument is moved to the last place those functions take. The opener table is a
 * shared, long-lived object, so calling this again replaces the same slots rather than adding new
 * ones.
 */
#include "app/UWindowWiring.h"

#include "ui/dialogs/UNotifyUpdateDlg.h"
#include "ui/mainwindow/UDialogFactory.h"
#include "ui/mainwindow/UVarnellFormManager.h"
#include "ui/taskforms/ULobTaskFormOpeners.h"

void WireWindowFamilies()
{
    using namespace LobTaskForms;
    TVarnellFormManager::TOpeners &o = TVarnellFormManager::Openers();
    o.ImportForm = [](QWidget *parent, const QString &schema, const QString &table) {
        ShowImportForm(schema, table, parent);
    };
    o.ExportForm = [](QWidget *parent, const QString &schema, const QString &table) {
        ShowExportForm(schema, table, parent);
    };
    o.MergeForm = [](QWidget *parent) { ShowMergeForm(parent); };
    o.ImportTask = [](QWidget *parent, const QString &fileName) { OpenImportTask(fileName, parent); };
    o.ExportTask = [](QWidget *parent, const QString &fileName) { OpenExportTask(fileName, parent); };
    o.TaskScheduler = [](QWidget *parent) { ShowTaskList(parent); };
    // The batch file is made without a parent window, so the widget the main window passes is
    // ignored.
    o.BatchFile = [](QWidget *) { CreateBatchFile(); };
    o.OptionsDialog = [](QWidget *parent) { ShowOptionDialog(parent); };
    // Help > Check for Upgrade asks at once and tells the outcome either way.
    TDialogFactory::SetUpdateCheck([](QWidget *) { TNotifyUpdateDlg::CheckUpdate(); });
}
