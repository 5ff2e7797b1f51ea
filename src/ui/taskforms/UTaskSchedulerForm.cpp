/*
 * Lists the tasks read from TTaskScheduler and lets the user add a program with a schedule or
 * remove the selected task. Each row keeps the task's full line as item data, and Remove hands
 * that line back; every add or remove ends with Refresh, which rebuilds the list. The free
 * functions build a modal form on the stack and refresh it before anything else.
 */
#include "ui/taskforms/UTaskSchedulerForm.h"

#include "gui/UCommandGuard.h"
#include "gui/UPromptService.h"
#include "lob/UTaskScheduler.h"
#include "platform/Exceptions.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
const QString kScheduleTitle = QStringLiteral("Schedule Task");
const QString kScheduleLabel = QStringLiteral("Schedule (minute hour day month weekday, or @daily, @hourly ...):");
// "0 2 * * *" in the five-field form the label describes is minute 0 of hour 2, every day.
const QString kDefaultSchedule = QStringLiteral("0 2 * * *");
}

TTaskSchedulerForm::TTaskSchedulerForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TaskSchedulerForm"));
    setWindowTitle(QStringLiteral("Task Scheduler"));
    lvTasks = new QTreeWidget(this);
    lvTasks->setObjectName(QStringLiteral("lvTasks"));
    lvTasks->setHeaderLabels({QStringLiteral("Schedule"), QStringLiteral("Command")});
    lvTasks->setRootIsDecorated(false);
    lvTasks->setAccessibleName(QStringLiteral("Scheduled tasks"));
    lvTasks->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    btnAdd = new QPushButton(QStringLiteral("Add..."), this);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnRemove = new QPushButton(QStringLiteral("Remove"), this);
    btnRemove->setObjectName(QStringLiteral("btnRemove"));
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnAdd);
    buttons->addWidget(btnRemove);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lvTasks, 1);
    layout->addLayout(buttons);
    resize(560, 300);
    GuardedConnect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
    GuardedConnect(btnRemove, &QPushButton::clicked, this, [this] { btnRemoveClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

void TTaskSchedulerForm::Refresh()
{
    lvTasks->clear();
    for (const TScheduledTask &task : TTaskScheduler::Tasks()) {
        auto *item = new QTreeWidgetItem(lvTasks, {task.Schedule, task.Command});
        // Removal identifies the task by this stored line, not by the shown columns.
        item->setData(0, Qt::UserRole, task.Line);
    }
    // An empty list disables Remove.
    btnRemove->setEnabled(lvTasks->topLevelItemCount() > 0);
}

bool TTaskSchedulerForm::AddProgram(const QString &program)
{
    bool ok = false;
    const QString schedule = Prompt()->InputText(this, kScheduleTitle, kScheduleLabel, kDefaultSchedule, &ok);
    // A cancelled prompt adds nothing; the schedule is passed on as typed.
    if (!ok)
        return false;
    TTaskScheduler::Add(schedule, program);
    Refresh();
    return true;
}

void TTaskSchedulerForm::btnAddClick()
{
#ifdef Q_OS_WIN
    // The filter pairs a description and a pattern with "|"; outside Windows a second entry lets
    // any file be chosen.
    const QString filter = QStringLiteral("Batch files (*.bat)|*.bat");
#else
    const QString filter = QStringLiteral("Shell scripts (*.sh)|*.sh|All files (*)|*");
#endif
    const QString program = Prompt()->OpenFile(this, QStringLiteral("Program to run"), QString(), filter, QString());
    // An empty name means the file prompt was cancelled; separators become "/" before the program
    // is added.
    if (!program.isEmpty())
        AddProgram(QDir::fromNativeSeparators(program));
}

void TTaskSchedulerForm::btnRemoveClick()
{
    QTreeWidgetItem *item = lvTasks->currentItem();
    if (!item)
        return;
    // No is the default button, so Enter alone does not remove the task.
    if (Prompt()->Question(this, QStringLiteral("Confirm"),
                           QStringLiteral("Remove the scheduled task?\r\n") + item->text(0) + QLatin1Char(' ')
                               + item->text(1),
                           QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    TTaskScheduler::Remove(item->data(0, Qt::UserRole).toString());
    Refresh();
}

void ScheduleBatchFile(QWidget *parent, const QString &batchFile)
{
    TTaskSchedulerForm form(parent);
    form.Refresh();
    // The list is refreshed before the prompt, so a cancelled schedule still leaves a current list
    // to show.
    form.AddProgram(batchFile);
    form.exec();
}

void ShowTaskScheduler(QWidget *parent)
{
    TTaskSchedulerForm form(parent);
    form.Refresh();
    form.exec();
}
