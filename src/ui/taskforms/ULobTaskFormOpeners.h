#pragma once
// The entry points through which the main window's commands open the LOB
// task forms and their dialogs. Each form is made without owner, filled,
// shown modally and freed.
#include <QString>

class QWidget;

namespace LobTaskForms {

// The parent only centres the form; the form is freed when it closes.
void ShowImportForm(const QString &schema, const QString &table, QWidget *parent = nullptr);
void ShowExportForm(const QString &schema, const QString &table, QWidget *parent = nullptr);
void ShowMergeForm(QWidget *parent = nullptr);
void OpenImportTask(const QString &fileName, QWidget *parent = nullptr);
void OpenExportTask(const QString &fileName, QWidget *parent = nullptr);
// ".ilt" opens the import form, ".elt" the export form (the extension as
// written, letter case included); any other file does nothing.
void OpenTaskFile(const QString &fileName, QWidget *parent = nullptr);
// "Options".
void ShowOptionDialog(QWidget *parent = nullptr);
// "Create Batch File" with empty file names.
void CreateBatchFile();
// "Scheduled Tasks" / "Task List".
void ShowTaskList(QWidget *parent = nullptr);

// Installs the task dialogs (the save and batch-file dialogs the core asks for).
void Install();

}
