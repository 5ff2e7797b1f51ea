/*
 * Each command makes its form in a unique_ptr, fills its lists, optionally selects a table or
 * loads a task, and runs it modally; the form is destroyed when exec returns or an exception is
 * thrown. The lists are filled before SelectTable or LoadTask, which work on the filled boxes. A
 * task file that is missing, or lacks the form's section, makes LoadTask throw before exec, so the
 * form is never shown and the exception reaches the caller.
 */
#include "ui/taskforms/ULobTaskFormOpeners.h"

#include "lob/ULogonBatchFileCreator.h"
#include "lob/UVarnell.h"
#include "ui/dialogs/UVarnellOptionDlg.h"
#include "ui/taskforms/ULobExportForm.h"
#include "ui/taskforms/ULobImportForm.h"
#include "ui/taskforms/ULobMergeForm.h"
#include "ui/taskforms/USessionSaveDlg.h"
#include "ui/taskforms/UTaskSchedulerForm.h"

#include <memory>

namespace LobTaskForms {

void ShowImportForm(const QString &schema, const QString &table, QWidget *parent)
{
    auto form = std::make_unique<TLobImportForm>(parent);
    form->InitLists();
    form->SelectTable(schema, table);
    form->exec();
}

void ShowExportForm(const QString &schema, const QString &table, QWidget *parent)
{
    auto form = std::make_unique<TLobExportForm>(parent);
    form->InitLists();
    form->SelectTable(schema, table);
    form->exec();
}

void ShowMergeForm(QWidget *parent)
{
    // The merge form has no task file and no preselected table.
    auto form = std::make_unique<TLobMergeForm>(parent);
    form->InitLists();
    form->exec();
}

void OpenImportTask(const QString &fileName, QWidget *parent)
{
    auto form = std::make_unique<TLobImportForm>(parent);
    form->InitLists();
    form->LoadTask(fileName);
    form->exec();
}

void OpenExportTask(const QString &fileName, QWidget *parent)
{
    auto form = std::make_unique<TLobExportForm>(parent);
    form->InitLists();
    form->LoadTask(fileName);
    form->exec();
}

void OpenTaskFile(const QString &fileName, QWidget *parent)
{
    // The match is case-sensitive: "task.ILT" opens nothing.
    if (fileName.endsWith(QStringLiteral(".ilt")))
        OpenImportTask(fileName, parent);
    else if (fileName.endsWith(QStringLiteral(".elt")))
        OpenExportTask(fileName, parent);
}

void ShowOptionDialog(QWidget *parent)
{
    TVarnellOptionDlg dialog(parent);
    dialog.exec();
}

void CreateBatchFile()
{
    TVarnell::VarnellInstance()->BatchFileCreator->Execute();
}

void ShowTaskList(QWidget *parent)
{
    ShowTaskScheduler(parent);
}

void Install()
{
    InstallTaskDialogs();
}

}
