#pragma once
// "Start a task": links that start a new import or export or load a saved
// task through the main window's commands, and the recently used task files.
#include <QDialog>
#include <functional>

class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

// The main window's commands the dialog calls.
class IStartTaskCommands {
public:
    virtual ~IStartTaskCommands() = default;
    virtual void StartImportLob() = 0;
    virtual void StartExportLob() = 0;
    virtual void LoadImportTask() = 0;
    virtual void LoadExportTask() = 0;
    virtual void OpenImportTaskFile(const QString &fileName) = 0;
    virtual void OpenExportTaskFile(const QString &fileName) = 0;
};

class TStartTaskDlg : public QDialog {
    Q_OBJECT
public:
    explicit TStartTaskDlg(IStartTaskCommands *commands, QWidget *parent = nullptr);

    QLabel *alblEditLob = nullptr;
    QLabel *alblNewImportLob = nullptr;
    QLabel *alblNewExportLob = nullptr;
    QLabel *alblLoadImportTask = nullptr;
    QLabel *alblLoadExportTask = nullptr;
    QToolButton *btnImportTasks = nullptr;
    QToolButton *btnExportTasks = nullptr;
    QMenu *pmImportTasks = nullptr;
    QMenu *pmExportTasks = nullptr;
    QCheckBox *chkNotShow = nullptr;
    QPushButton *btnClose = nullptr;

    void alblEditLobClick();
    void alblNewImportLobClick();
    void alblNewExportLobClick();
    void alblLoadImportTaskClick();
    void alblLoadExportTaskClick();
    void chkNotShowClick();

private:
    QLabel *link(const QString &name, const QString &caption, void (TStartTaskDlg::*handler)());
    void fillTasks(QMenu *menu, const QString &subKey, bool import);
    // Runs a main-window command, then closes; a failure leaves the dialog open.
    void runThenClose(const std::function<void()> &command);

    IStartTaskCommands *m_commands;
};
