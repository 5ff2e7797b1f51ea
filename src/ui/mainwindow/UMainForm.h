#pragma once
// The main window of the interactive program: the object tree on the left,
// the SQL windows with their tab strip on the right, and the menus, tool bar
// and actions that reach every interactive feature. Its commands hand their
// work to the dialog factory, the form manager, the database facade and the
// object tree.
#include "ui/taskforms/UStartTaskDlg.h"

#include <QMainWindow>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QMdiArea;
class QMenu;
class QSplitter;
class QTabBar;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QWidget;
class TDBDictionary;
class TDBFacade;
class TDBObjectFactory;
class TDBObjectView;
class TDialogFactory;
class TVarnellFormManager;

class TMainForm : public QMainWindow, public IStartTaskCommands {
    Q_OBJECT
public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    // Controls under their design names.
    QToolBar *ToolBar1 = nullptr;
    QToolButton *btnTaskList = nullptr;
    QWidget *pnlBg = nullptr;
    QWidget *pnlSchema = nullptr;
    QLabel *lblSchema = nullptr;
    QComboBox *cbbSchema = nullptr;
    QTreeWidget *tvDB = nullptr;
    QSplitter *Splitter1 = nullptr;
    QTabBar *pgcChild = nullptr;
    QMdiArea *MDIClient = nullptr;
    QMenu *pmTree = nullptr;
    QAction *pmiEditData = nullptr;
    QMenu *mniLoadTask = nullptr;
    QMenu *Window1 = nullptr;

    QAction *actLogon = nullptr, *actLogoff = nullptr, *actNewSql = nullptr, *actEditData = nullptr, *actOpen = nullptr,
            *actSave = nullptr, *actExit = nullptr, *actImportLob = nullptr, *actExportLob = nullptr,
            *actMergeLOBs = nullptr, *actOpenImportTask = nullptr, *actOpenExportTask = nullptr,
            *actCreateBatchFile = nullptr;
    QAction *WindowClose1 = nullptr, *WindowCascade1 = nullptr, *WindowTileHorizontal1 = nullptr,
            *WindowTileVertical1 = nullptr, *WindowMinimizeAll1 = nullptr, *WindowArrange1 = nullptr;
    QAction *ScheduledTasks1 = nullptr, *Options1 = nullptr, *mniContent = nullptr, *mniHomepage = nullptr,
            *mniEmail = nullptr, *ShowLog1 = nullptr, *OpenExceptionFile1 = nullptr, *Upgrade1 = nullptr,
            *mniAbout = nullptr;

    TDialogFactory *DialogFactory() const { return m_dialogFactory.get(); }
    TVarnellFormManager *FormManager() const { return m_formManager.get(); }
    TDBObjectView *ObjectView() const { return m_objectView.get(); }
    bool IsLoggedOn() const { return m_loggedOn; }

    // The first show: the log-on dialog, then the start-a-task dialog once.
    void FormShow();

    void actLogonExecute();
    void actLogoffExecute();
    void actNewSqlExecute();
    void actEditDataExecute();
    void actOpenExecute();
    void actSaveExecute();
    void actImportLobExecute();
    void actExportLobExecute();
    void actMergeLOBsExecute();
    void actOpenImportTaskExecute();
    void actOpenExportTaskExecute();
    void actCreateBatchFileExecute();
    void ScheduledTasks1Click();
    void Options1Click();
    void btnTaskListClick();
    void mniContentClick();
    void mniHomepageClick();
    void mniEmailClick();
    void ShowLog1Click();
    void OpenExceptionFile1Click();
    void Upgrade1Click();
    void mniAboutClick();
    void pmTreePopup();

    // The Window menu's layouts.
    void TileHorizontally();
    void TileVertically();
    void ArrangeIcons();
    // The window actions follow whether any child window is open.
    void UpdateWindowActions();
    // Commands follow the log-on state and whether their windows exist.
    void UpdateActions();

    // IStartTaskCommands
    void StartImportLob() override { actImportLobExecute(); }
    void StartExportLob() override { actExportLobExecute(); }
    void LoadImportTask() override { actOpenImportTaskExecute(); }
    void LoadExportTask() override { actOpenExportTaskExecute(); }
    void OpenImportTaskFile(const QString &fileName) override;
    void OpenExportTaskFile(const QString &fileName) override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Every SQL window, last to first, is asked about a changed row; false
    // at the first that must stay, and then no row is dropped and none has
    // closed.
    bool sqlFormsMayClose();
    void createActions();
    void createMenus();
    void createToolBar();
    void createClientArea();
    void fillWindowMenu();
    void openUrl(const QString &url);

    std::unique_ptr<TDialogFactory> m_dialogFactory;
    std::unique_ptr<TVarnellFormManager> m_formManager;
    std::unique_ptr<TDBFacade> m_dbFacade;
    TDBObjectFactory *m_dbFactory = nullptr;
    TDBDictionary *m_dictionary = nullptr;
    std::unique_ptr<TDBObjectView> m_objectView;
    bool m_loggedOn = false;
    bool m_shown = false;
};

// The main window while the interactive run lasts, or nullptr.
extern TMainForm *MainForm;

// The interactive run: creates the main window, shows it and runs the event
// loop until it closes. Installed as the application object's interactive run.
int RunMainForm();
