#pragma once
// "Task Scheduler": the user's scheduled tasks (crontab lines) with Add and
// Remove; and the hand-over of a new batch file to it.
#include <QDialog>

class QPushButton;
class QTreeWidget;

class TTaskSchedulerForm : public QDialog {
    Q_OBJECT
public:
    explicit TTaskSchedulerForm(QWidget *parent = nullptr);

    // Reads the tasks again.
    void Refresh();
    // Asks for the schedule, then adds the program; false when cancelled.
    bool AddProgram(const QString &program);

    QTreeWidget *lvTasks;
    QPushButton *btnAdd, *btnRemove, *btnClose;

private:
    void btnAddClick();
    void btnRemoveClick();
};

// Asks for a schedule for the batch file, adds it, then shows the task list modally.
void ScheduleBatchFile(QWidget *parent, const QString &batchFile);
// The task list, modal (the main window's "Scheduled Tasks").
void ShowTaskScheduler(QWidget *parent = nullptr);
