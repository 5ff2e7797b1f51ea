/*
 * Opens the main window's small dialogs, each modal over the parent given at construction, and
 * keeps one process-wide update-check hook that the update notice's window installs and
 * CheckUpdate calls.
 */
#include "ui/mainwindow/UDialogFactory.h"

#include "platform/Exceptions.h"
#include "ui/dialogs/UAboutBoxDialog.h"
#include "ui/dialogs/UAppSettings.h"
#include "ui/taskforms/UStartTaskDlg.h"

#include <QDate>

namespace {
std::function<void(QWidget *)> &updateCheck()
{
    // A function-local static, so the hook exists before its first use from any static call and is
    // shared by every factory.
    static std::function<void(QWidget *)> check;
    return check;
}
}

TDialogFactory::TDialogFactory(IStartTaskCommands *commands, QWidget *parent) : m_commands(commands), m_parent(parent)
{
}

void TDialogFactory::SetUpdateCheck(std::function<void(QWidget *)> check)
{
    updateCheck() = std::move(check);
}

bool TDialogFactory::HasUpdateCheck()
{
    return bool(updateCheck());
}

QString TDialogFactory::CopyrightNotice()
{
    return QStringLiteral("Copyright (C) 2009-%1 Kelvaron").arg(QDate::currentDate().toString(QStringLiteral("yyyy")));
}

void TDialogFactory::ShowAbout()
{
    TAboutBoxDialog dialog;
    dialog.Copyright = CopyrightNotice();
    dialog.ProductName = QStringLiteral("Quorvane");
    dialog.Execute(m_parent);
}

void TDialogFactory::ShowStartTask()
{
    TStartTaskDlg dialog(m_commands, m_parent);
    dialog.exec();
}

void TDialogFactory::ShowStartTaskOnce()
{
    if (TAppSettings::ShowLaunch && !StartTaskShown) {
        // The flag is set before the dialog opens, so a dialog that throws still counts as shown.
        StartTaskShown = true;
        ShowStartTask();
    }
}

void TDialogFactory::CheckUpdate()
{
    if (!updateCheck())
        throw Exception(QStringLiteral("The update check is not available in this build."));
    updateCheck()(m_parent);
}
