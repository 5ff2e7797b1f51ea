/*
 * Opens each LOB task form as a modal dialog held by a unique_ptr, so the form is freed as soon as
 * exec returns, and passes the options, batch-file and task-list commands on to their own dialogs.
 * InitLists always runs before SelectTable or LoadTask, because those two pick entries from the
 * lists it fills.
 */
#include "ui/ULobTaskForms.h"

#include "lob/ULogonBatchFileCreator.h"
#include "lob/UVarnell.h"
#include "ui/ULobExportForm.h"
#include "ui/ULobImportForm.h"
#include "ui/ULobMergeForm.h"
#include "ui/UTaskSchedulerForm.h"
#include "ui/UVarnellOptionDlg.h"

#include <memory>

namespace LobTaskForms {

void ShowImportForm(const QString &schema, const QString &table)
{
    auto form = std::make_unique<TLobImportForm>();
    form->InitLists();
    form->SelectTable(schema, table);
    form->exec();
}

void ShowExportForm(const QString &schema, const QString &table)
{
    auto form = std::make_unique<TLobExportForm>();
    form->InitLists();
    form->SelectTable(schema, table);
    form->exec();
}

void ShowMergeForm()
{
    auto form = std::make_unique<TLobMergeForm>();
    form->InitLists();
    form->exec();
}

void OpenImportTask(const QString &fileName)
{
    auto form = std::make_unique<TLobImportForm>();
    form->InitLists();
    form->LoadTask(fileName);
    form->exec();
}

void OpenExportTask(const QString &fileName)
{
    auto form = std::make_unique<TLobExportForm>();
    form->InitLists();
    form->LoadTask(fileName);
    form->exec();
}

void OpenTaskFile(const QString &fileName)
{
    // Only these two endings count: "task.ILT" or "task.txt" opens nothing and shows no message.
    if (fileName.endsWith(QStringLiteral(".ilt")))
        OpenImportTask(fileName);
    else if (fileName.endsWith(QStringLiteral(".elt")))
        OpenExportTask(fileName);
}

void ShowOptionDialog()
{
    TVarnellOptionDlg dialog;
    dialog.exec();
}

void CreateBatchFile()
{
    // The batch file creator belongs to the TVarnell instance, not to a form made here.
    TVarnell::VarnellInstance()->BatchFileCreator->Execute();
}

void ShowTaskList(QWidget *parent)
{
    ShowTaskScheduler(parent);
}

}
