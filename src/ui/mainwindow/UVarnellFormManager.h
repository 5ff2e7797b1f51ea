#pragma once
// The program's windows behind the main window's commands: the SQL windows
// with tabs, and the modal task forms, task files, scheduled-task list and log
// viewer. The task forms and the scheduled-task list come with their own
// units, which install their openers here; until one is installed its
// command is unavailable (Has...) and raises when called anyway.
#include "ui/mainwindow/UMDIFormManager.h"

#include <QString>
#include <functional>

class TVarnellFormManager : public TMDIFormManager {
public:
    using TMDIFormManager::TMDIFormManager;

    // The window that makes a task form modal; the schema and table preselect.
    using TTableFormOpener = std::function<void(QWidget *parent, const QString &schema, const QString &table)>;
    using TFormOpener = std::function<void(QWidget *parent)>;
    using TTaskFileOpener = std::function<void(QWidget *parent, const QString &fileName)>;
    struct TOpeners {
        TTableFormOpener ImportForm;
        TTableFormOpener ExportForm;
        TFormOpener MergeForm;
        TTaskFileOpener ImportTask;
        TTaskFileOpener ExportTask;
        TFormOpener TaskScheduler;
        // Not task forms, but windows of later units all the same.
        TFormOpener BatchFile;
        TFormOpener OptionsDialog;
    };
    static TOpeners &Openers();

    static bool HasImportForm() { return bool(Openers().ImportForm); }
    static bool HasExportForm() { return bool(Openers().ExportForm); }
    static bool HasMergeForm() { return bool(Openers().MergeForm); }
    static bool HasImportTask() { return bool(Openers().ImportTask); }
    static bool HasExportTask() { return bool(Openers().ExportTask); }
    static bool HasTaskScheduler() { return bool(Openers().TaskScheduler); }
    static bool HasBatchFile() { return bool(Openers().BatchFile); }
    static bool HasOptionsDialog() { return bool(Openers().OptionsDialog); }

    QWidget *AddForm(const std::function<QWidget *()> &create, const QString &caption);
    void ShowTaskScheduler();
    void ShowImportForm(const QString &schema, const QString &table);
    void ShowExportForm(const QString &schema, const QString &table);
    void ShowMergeForm();
    void OpenImportTask(const QString &fileName);
    void OpenExportTask(const QString &fileName);
    void ShowLog();
    void CreateBatchFile();
    void ShowOptions();
    // ".ilt" opens the import form, ".elt" the export form (exact letter
    // case); any other extension does nothing.
    void OpenTaskFile(const QString &fileName) override;
};
