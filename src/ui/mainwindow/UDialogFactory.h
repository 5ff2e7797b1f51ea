#pragma once
// The main window's small dialogs: the about box, the start-a-task dialog
// (automatically once per run) and the manual update check.
#include "platform/TObject.h"

#include <functional>

class QWidget;
class IStartTaskCommands;

class TDialogFactory : public TObject {
public:
    explicit TDialogFactory(IStartTaskCommands *commands, QWidget *parent = nullptr);

    void ShowAbout();
    void ShowStartTask();
    // Shows the start-a-task dialog unless it was switched off or shown already.
    void ShowStartTaskOnce();
    void CheckUpdate();
    bool StartTaskShown = false;

    // The manual update check comes with the update notice's window, which
    // installs it here; until then "Check for Upgrade" is unavailable.
    static void SetUpdateCheck(std::function<void(QWidget *parent)> check);
    static bool HasUpdateCheck();
    // "Copyright (C) 2009-<current year> Kelvaron"
    static QString CopyrightNotice();

private:
    IStartTaskCommands *m_commands;
    QWidget *m_parent;
};
