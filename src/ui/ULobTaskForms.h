#pragma once
// The entry points through which the main window's commands open the LOB
// task forms and their dialogs. Each form is made without owner, filled,
// shown modally and freed.
#include <QString>

class QWidget;

namespace LobTaskForms {

void ShowImportForm(const QString &schema, const QString &table);
void ShowExportForm(const QString &schema, const QString &table);
void ShowMergeForm();
void OpenImportTask(const QString &fileName);
void OpenExportTask(const QString &fileName);
// ".ilt" opens the import form, ".elt" the export form (the extension as
// written, letter case included); any other file does nothing.
void OpenTaskFile(const QString &fileName);
// "Options".
void ShowOptionDialog();
// "Create Batch File" with empty file names.
void CreateBatchFile();
// "Scheduled Tasks" / "Task List".
void ShowTaskList(QWidget *parent = nullptr);

}
