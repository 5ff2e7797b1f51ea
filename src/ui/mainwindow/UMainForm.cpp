/*
 * Builds the main window in code: actions, a splitter with the schema row and object tree on the
 * left and the tab bar over the MDI area on the right, then menus and tool bar, and finally wires
 * the object view, form manager, dialog factory and database facade to these widgets. Logging on
 * fills the object view and turns commands on through UpdateActions. Logging off and quitting both
 * first ask every SQL window through sqlFormsMayClose, then close all windows, and go on only when
 * none is left. The Window commands work on every child of the MDI area, tabbed or not.
 */
#include "ui/mainwindow/UMainForm.h"

#include "db/UDBDictionary.h"
#include "db/UDBObjectFactory.h"
#include "gui/UCommandGuard.h"
#include "gui/UPromptService.h"
#include "lob/UVarnell.h"
#include "platform/Exceptions.h"
#include "platform/dac/UniConnection.h"
#include "shell/UFileUtil.h"
#include "shell/USystemUtil.h"
#include "ui/dialogs/UAppSettings.h"
#include "ui/mainwindow/UDBFacade.h"
#include "ui/mainwindow/UDBObjectView.h"
#include "ui/mainwindow/UDialogFactory.h"
#include "ui/mainwindow/UMDIPager.h"
#include "ui/mainwindow/UProductInfo.h"
#include "ui/mainwindow/UVarnellFormManager.h"
#include "ui/sqlwindow/USqlForm.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <functional>

// Set by RunMainForm; the destructor clears it only while it still points to that window.
TMainForm *MainForm = nullptr;

namespace {
// The filters go as they are to the prompt service's file dialogs, each with a matching default
// extension.
const QString kSqlFilter = QStringLiteral("Sql file (*.sql)|*.sql|All (*.*)|*.*");
const QString kImportTaskFilter = QStringLiteral("Import Lob Task (*.ilt)|*.ilt");
const QString kExportTaskFilter = QStringLiteral("Export Lob Task (*.elt)|*.elt");
const QString kTitle = QStringLiteral("Quorvane");
}

TMainForm::TMainForm(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Varnell"));
    resize(862, 626);
    // Opens in the middle of the screen.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        // With an available screen area of 1920 x 1040 at the origin, the 862 x 626 frame is
        // centred to a top-left corner of (529, 207).
        QRect frame = rect();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    // Order matters: the client area reads actEditData's text and adds actions to the tree menu,
    // the menus use the actions and MDIClient, and UpdateActions below touches btnTaskList and
    // cbbSchema, which only these steps create.
    createActions();
    createClientArea();
    createMenus();
    createToolBar();

    // The window passes itself both as the start-a-task commands and as the dialogs' parent.
    m_dialogFactory = std::make_unique<TDialogFactory>(this, this);
    // The factory is held by the application instance and only borrowed here.
    m_dbFactory = TVarnell::VarnellInstance()->DBObjectFactory.get();
    m_dbFacade = std::make_unique<TDBFacade>();
    m_dbFacade->SetDBFactory(m_dbFactory);
    m_formManager = std::make_unique<TVarnellFormManager>(this, MDIClient, pgcChild);
    m_objectView = std::make_unique<TDBObjectView>();
    // The object view gets its widgets, icons and popup menu here, before its first Connect, which
    // happens only after a successful logon.
    m_objectView->TreeView = tvDB;
    m_objectView->SchemaLabel = lblSchema;
    m_objectView->SchemaCombo = cbbSchema;
    QStyle *s = style();
    m_objectView->Images = {s->standardIcon(QStyle::SP_DriveHDIcon), s->standardIcon(QStyle::SP_DirIcon),
                            s->standardIcon(QStyle::SP_DirLinkIcon), s->standardIcon(QStyle::SP_FileIcon),
                            s->standardIcon(QStyle::SP_FileLinkIcon)};
    m_objectView->PopupMenu = pmTree;
    // Whenever the object view calls OnOpenObject, the View/Edit Data command runs, with its check
    // for a selected object.
    m_objectView->OnOpenObject = [this] { actEditDataExecute(); };
    // Nobody is logged on yet, so this turns off every command that needs a connection.
    UpdateActions();
    UpdateWindowActions();
}

TMainForm::~TMainForm()
{
    // The tree and the pager refer to widgets of this window: they go first.
    m_objectView.reset();
    // The form manager deletes its pager here, while the widgets the pager refers to still exist.
    m_dialogFactory.reset();
    m_dbFacade.reset();
    m_formManager.reset();
    if (MainForm == this)
        MainForm = nullptr;
}

void TMainForm::createActions()
{
    // Builds a named action; a non-empty hint becomes tooltip and status tip, and a null handler
    // leaves triggered unconnected for wiring elsewhere.
    const auto action = [this](const QString &name, const QString &caption, const QString &hint,
                               void (TMainForm::*handler)()) {
        auto *a = new QAction(caption, this);
        a->setObjectName(name);
        if (!hint.isEmpty()) {
            a->setToolTip(hint);
            a->setStatusTip(hint);
        }
        if (handler)
            GuardedConnect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        return a;
    };
    QStyle *s = style();
    actLogon = action("actLogon", "Log On", "LogOn", &TMainForm::actLogonExecute);
    actLogon->setIcon(s->standardIcon(QStyle::SP_DialogYesButton));
    actLogoff = action("actLogoff", "Log Off", "LogOff", &TMainForm::actLogoffExecute);
    actLogoff->setIcon(s->standardIcon(QStyle::SP_DialogNoButton));
    actNewSql = action("actNewSql", "Query", "Open Sql Window", &TMainForm::actNewSqlExecute);
    actNewSql->setIcon(s->standardIcon(QStyle::SP_FileDialogNewFolder));
    actEditData = action("actEditData", "View/Edit Data", "", &TMainForm::actEditDataExecute);
    actEditData->setIcon(s->standardIcon(QStyle::SP_FileDialogDetailedView));
    actOpen = action("actOpen", "Open Sql", "Open Sql File", &TMainForm::actOpenExecute);
    actOpen->setIcon(s->standardIcon(QStyle::SP_DialogOpenButton));
    actSave = action("actSave", "Save Sql", "Save Sql File", &TMainForm::actSaveExecute);
    actSave->setIcon(s->standardIcon(QStyle::SP_DialogSaveButton));
    // Closing the window runs closeEvent, which asks the SQL windows first.
    actExit = action("actExit", "Exit", "", nullptr);
    connect(actExit, &QAction::triggered, this, &QWidget::close);
    actImportLob = action("actImportLob", "Import LOB", "Import LOB", &TMainForm::actImportLobExecute);
    actImportLob->setIcon(s->standardIcon(QStyle::SP_ArrowDown));
    actExportLob = action("actExportLob", "Export LOB", "Export LOB", &TMainForm::actExportLobExecute);
    actExportLob->setIcon(s->standardIcon(QStyle::SP_ArrowUp));
    actMergeLOBs =
        action("actMergeLOBs", "Merge LOBs to a file", "Merge LOBs to a file", &TMainForm::actMergeLOBsExecute);
    actOpenImportTask = action("actOpenImportTask", "Import Lob Task", "", &TMainForm::actOpenImportTaskExecute);
    actOpenExportTask = action("actOpenExportTask", "Export Lob Task", "", &TMainForm::actOpenExportTaskExecute);
    actCreateBatchFile = action("actCreateBatchFile", "Create Batch File", "", &TMainForm::actCreateBatchFileExecute);

    // The three actions made here without a handler (Close, Cascade, Minimize All) are connected
    // in createClientArea, which runs next.
    WindowClose1 = action("WindowClose1", "C&lose", "Close", nullptr);
    WindowCascade1 = action("WindowCascade1", "&Cascade", "Cascade", nullptr);
    WindowTileHorizontal1 =
        action("WindowTileHorizontal1", "Tile &Horizontally", "Tile Horizontal", &TMainForm::TileHorizontally);
    WindowTileVertical1 =
        action("WindowTileVertical1", "&Tile Vertically", "Tile Vertical", &TMainForm::TileVertically);
    WindowMinimizeAll1 = action("WindowMinimizeAll1", "&Minimize All", "Minimize All", nullptr);
    WindowArrange1 = action("WindowArrange1", "&Arrange", "", &TMainForm::ArrangeIcons);

    ScheduledTasks1 = action("ScheduledTasks1", "Scheduled Tasks", "", &TMainForm::ScheduledTasks1Click);
    Options1 = action("Options1", "Options", "", &TMainForm::Options1Click);
    mniContent = action("mniContent", "Content", "", &TMainForm::mniContentClick);
    mniHomepage = action("mniHomepage", "Homepage", "", &TMainForm::mniHomepageClick);
    mniEmail = action("mniEmail", "Support Email", "", &TMainForm::mniEmailClick);
    ShowLog1 = action("ShowLog1", "Show Log", "", &TMainForm::ShowLog1Click);
    OpenExceptionFile1 = action("OpenExceptionFile1", "Open Exception File", "", &TMainForm::OpenExceptionFile1Click);
    Upgrade1 = action("Upgrade1", "Check for Upgrade", "", &TMainForm::Upgrade1Click);
    mniAbout = action("mniAbout", "About", "", &TMainForm::mniAboutClick);
}

void TMainForm::createClientArea()
{
    pnlBg = new QWidget(this);
    pnlBg->setObjectName(QStringLiteral("pnlBg"));
    pnlSchema = new QWidget(pnlBg);
    pnlSchema->setObjectName(QStringLiteral("pnlSchema"));
    lblSchema = new QLabel(QStringLiteral("Schema"), pnlSchema);
    lblSchema->setObjectName(QStringLiteral("lblSchema"));
    cbbSchema = new QComboBox(pnlSchema);
    cbbSchema->setObjectName(QStringLiteral("cbbSchema"));
    cbbSchema->setEnabled(false);
    lblSchema->setBuddy(cbbSchema);
    auto *schemaRow = new QHBoxLayout(pnlSchema);
    schemaRow->setContentsMargins(2, 2, 2, 2);
    schemaRow->addWidget(lblSchema);
    schemaRow->addWidget(cbbSchema, 1);
    tvDB = new QTreeWidget(pnlBg);
    tvDB->setObjectName(QStringLiteral("tvDB"));
    tvDB->setAccessibleName(QStringLiteral("Database objects"));
    tvDB->setHeaderHidden(true);
    tvDB->setIndentation(19);
    tvDB->setUniformRowHeights(true);
    auto *left = new QVBoxLayout(pnlBg);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    left->addWidget(pnlSchema);
    left->addWidget(tvDB, 1);

    auto *right = new QWidget(this);
    pgcChild = new QTabBar(right);
    pgcChild->setObjectName(QStringLiteral("pgcChild"));
    pgcChild->setExpanding(false);
    pgcChild->setDocumentMode(true);
    pgcChild->setAccessibleName(QStringLiteral("Windows"));
    // Hidden until the pager adds the first tab; it hides again once the last tab goes.
    pgcChild->hide();
    MDIClient = new QMdiArea(right);
    MDIClient->setObjectName(QStringLiteral("MDIClient"));
    MDIClient->setViewMode(QMdiArea::SubWindowView);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    rightLayout->addWidget(pgcChild);
    rightLayout->addWidget(MDIClient, 1);

    Splitter1 = new QSplitter(this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->addWidget(pnlBg);
    Splitter1->addWidget(right);
    Splitter1->setStretchFactor(1, 1);
    // 233 + 629 = 862, the window's starting width; the stretch factor gives any extra width to
    // the right pane.
    Splitter1->setSizes({233, 629});
    setCentralWidget(Splitter1);

    pmTree = new QMenu(this);
    pmTree->setObjectName(QStringLiteral("pmTree"));
    // A menu item of its own, so hiding it leaves the tool bar's button alone.
    pmiEditData = pmTree->addAction(actEditData->text());
    pmiEditData->setObjectName(QStringLiteral("pmiEditData"));
    // Triggering the menu item triggers the shared action, so both run the same handler.
    connect(pmiEditData, &QAction::triggered, actEditData, &QAction::trigger);
    // Only the enabled state is mirrored; visibility is left to pmTreePopup.
    connect(actEditData, &QAction::changed, pmiEditData, [this] { pmiEditData->setEnabled(actEditData->isEnabled()); });
    pmTree->addAction(actImportLob);
    pmTree->addAction(actExportLob);
    // Runs each time before the menu opens, so the edit item follows the current tree selection.
    connect(pmTree, &QMenu::aboutToShow, this, [this] { pmTreePopup(); });

    // Also fires with nullptr when the last window goes, so the Window commands turn off then.
    connect(MDIClient, &QMdiArea::subWindowActivated, this, [this] { UpdateWindowActions(); });
    connect(WindowClose1, &QAction::triggered, MDIClient, &QMdiArea::closeActiveSubWindow);
    connect(WindowCascade1, &QAction::triggered, MDIClient, &QMdiArea::cascadeSubWindows);
    connect(WindowMinimizeAll1, &QAction::triggered, this, [this] {
        for (QMdiSubWindow *child : MDIClient->subWindowList())
            child->showMinimized();
    });
}

void TMainForm::createMenus()
{
    const auto menu = [this](QMenu *parent, const QString &name, const QString &title) {
        // A null parent puts the menu on the menu bar; each menu's own action gets the menu's name
        // plus "Item".
        QMenu *m = parent ? parent->addMenu(title) : menuBar()->addMenu(title);
        m->setObjectName(name);
        m->menuAction()->setObjectName(name + QStringLiteral("Item"));
        return m;
    };
    QMenu *file = menu(nullptr, "File1", "File");
    file->addAction(actNewSql);
    file->addAction(actOpen);
    file->addAction(actSave);
    mniLoadTask = menu(file, "mniLoadTask", "Load Task");
    mniLoadTask->addAction(actOpenImportTask);
    mniLoadTask->addAction(actOpenExportTask);
    file->addAction(actExit);

    QMenu *database = menu(nullptr, "mniDatabase", "Database");
    database->addAction(actLogon);
    database->addAction(actLogoff);

    QMenu *table = menu(nullptr, "able1", "Table");
    // The tree's popup menu offers these commands; here they stay off.
    const auto off = [table](const QString &name, const QString &caption) {
        QAction *a = table->addAction(caption);
        a->setObjectName(name);
        a->setEnabled(false);
    };
    off("mniRefresh", "Refresh");
    table->addAction(actEditData);
    off("mniViewStruct", "View Table Info");
    off("CreateTable1", "Create Table");
    off("DropTable2", "Drop Table");

    QMenu *tools = menu(nullptr, "tools1", "Tools");
    tools->addAction(actImportLob);
    tools->addAction(actExportLob);
    tools->addAction(actMergeLOBs);
    tools->addAction(actCreateBatchFile);
    tools->addAction(ScheduledTasks1);
    tools->addAction(Options1);

    Window1 = menu(nullptr, "Window1", "Window");
    connect(Window1, &QMenu::aboutToShow, this, [this] { fillWindowMenu(); });
    // Filled once now as well, so the menu holds its commands before the first aboutToShow.
    fillWindowMenu();

    QMenu *help = menu(nullptr, "Help1", "Help");
    help->addAction(mniContent);
    help->addSeparator();
    help->addAction(mniHomepage);
    help->addAction(mniEmail);
    help->addSeparator();
    help->addAction(ShowLog1);
    help->addAction(OpenExceptionFile1);
    help->addAction(Upgrade1);
    help->addAction(mniAbout);
}

void TMainForm::fillWindowMenu()
{
    UpdateWindowActions();
    // Clearing drops the numbered entries of the last fill; the six shared actions belong to the
    // window and are added back.
    Window1->clear();
    for (QAction *a :
         {WindowClose1, WindowCascade1, WindowTileHorizontal1, WindowTileVertical1, WindowMinimizeAll1, WindowArrange1})
        Window1->addAction(a);
    const QList<QMdiSubWindow *> children = MDIClient->subWindowList();
    if (!children.isEmpty())
        Window1->addSeparator();
    int number = 1;
    for (QMdiSubWindow *child : children) {
        // Example: two windows titled "Query" and "Edit T" give "&1 Query" and "&2 Edit T", the
        // active one checked.
        QAction *item = Window1->addAction(QStringLiteral("&%1 %2").arg(number++).arg(child->windowTitle()));
        item->setCheckable(true);
        item->setChecked(child == MDIClient->activeSubWindow());
        connect(item, &QAction::triggered, this, [this, child] {
            // The captured window may have closed since the menu was built, so it is looked up
            // before use.
            if (MDIClient->subWindowList().contains(child))
                MDIClient->setActiveSubWindow(child);
        });
    }
}

void TMainForm::createToolBar()
{
    ToolBar1 = addToolBar(QStringLiteral("Tool Bar"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar1->setMovable(false);
    const auto button = [this](QAction *a, const QString &name) {
        ToolBar1->addAction(a);
        ToolBar1->widgetForAction(a)->setObjectName(name);
    };
    button(actLogon, "tbLogon");
    button(actLogoff, "tbLogoff");
    ToolBar1->addSeparator();
    button(actOpen, "tbOpen");
    button(actEditData, "ToolButton2");
    button(actNewSql, "tbNewSql");
    button(actImportLob, "btnImportLob");
    button(actExportLob, "btnExportLob");
    ToolBar1->addSeparator();
    btnTaskList = new QToolButton(ToolBar1);
    btnTaskList->setObjectName(QStringLiteral("btnTaskList"));
    btnTaskList->setText(QStringLiteral("Task List"));
    btnTaskList->setToolTip(QStringLiteral("Select Task"));
    btnTaskList->setIcon(style()->standardIcon(QStyle::SP_FileDialogListView));
    btnTaskList->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Turned on by UpdateActions once a logon succeeds.
    btnTaskList->setEnabled(false);
    ToolBar1->addWidget(btnTaskList);
    GuardedConnect(btnTaskList, &QToolButton::clicked, this, [this] { btnTaskListClick(); });
}

void TMainForm::UpdateActions()
{
    // Every connection-dependent command follows m_loggedOn, which only actLogonExecute and
    // actLogoffExecute change.
    const bool on = m_loggedOn;
    using FM = TVarnellFormManager;
    actLogon->setEnabled(!on);
    actLogoff->setEnabled(on);
    for (QAction *a : {actNewSql, actOpen, actSave, actEditData})
        a->setEnabled(on);
    // Commands whose windows come with later units stay off until those exist.
    actImportLob->setEnabled(on && FM::HasImportForm());
    actExportLob->setEnabled(on && FM::HasExportForm());
    actMergeLOBs->setEnabled(on && FM::HasMergeForm());
    actOpenImportTask->setEnabled(on && FM::HasImportTask());
    actOpenExportTask->setEnabled(on && FM::HasExportTask());
    actCreateBatchFile->setEnabled(on && FM::HasBatchFile());
    // The Load Task submenu is on when either kind of task can be opened.
    mniLoadTask->setEnabled(on && (FM::HasImportTask() || FM::HasExportTask()));
    btnTaskList->setEnabled(on);
    // These three depend only on whether the feature is present, not on a connection.
    ScheduledTasks1->setEnabled(FM::HasTaskScheduler());
    Options1->setEnabled(FM::HasOptionsDialog());
    Upgrade1->setEnabled(TDialogFactory::HasUpdateCheck());
    // Only turned off here, while logged off; this method never turns it on.
    if (!on)
        cbbSchema->setEnabled(false);
}

void TMainForm::UpdateWindowActions()
{
    // Counts every child, including windows opened from a file, which have no tab.
    const bool any = !MDIClient->subWindowList().isEmpty();
    for (QAction *a :
         {WindowClose1, WindowCascade1, WindowTileHorizontal1, WindowTileVertical1, WindowMinimizeAll1, WindowArrange1})
        a->setEnabled(any);
}

void TMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Only the first show schedules FormShow; later shows do nothing.
    if (m_shown)
        return;
    m_shown = true;
    // After the window is on screen, so the dialogs open over it.
    QTimer::singleShot(0, this, [this] { Guard([this] { FormShow(); }); });
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // Quitting closes the SQL windows first, so no changed row goes unasked.
    bool mayClose = false;
    Guard([&] {
        if (!sqlFormsMayClose())
            return;
        m_formManager->CloseAllForms();
        // True only when, after CloseAllForms, no child window is left; a window that refused its
        // close keeps the application open.
        mayClose = MDIClient->subWindowList().isEmpty();
    });
    if (!mayClose) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

bool TMainForm::sqlFormsMayClose()
{
    // Every window is asked before any "No" drops a row: a Cancel later on
    // keeps them all as they were.
    QList<TSqlForm *> dropping;
    const QList<QMdiSubWindow *> children = MDIClient->subWindowList(QMdiArea::CreationOrder);
    // Asked last to first in creation order, the same order in which CloseAll then closes them.
    for (qsizetype i = children.size() - 1; i >= 0; --i) {
        auto *form = qobject_cast<TSqlForm *>(children.at(i)->widget());
        if (!form)
            continue;
        // Stay stops at once, before any drop; Drop is only remembered; Close needs nothing more.
        // Windows without an SQL form are not asked.
        switch (form->AskToClose()) {
        case TSqlForm::TCloseAnswer::Stay: return false;
        case TSqlForm::TCloseAnswer::Drop: dropping << form; break;
        case TSqlForm::TCloseAnswer::Close: break;
        }
    }
    for (TSqlForm *form : std::as_const(dropping))
        form->DropChanges();
    return true;
}

void TMainForm::FormShow()
{
    // Logs on automatically when nobody is connected, then offers the start-a-task dialog whenever
    // a connection exists, including one made just before.
    if (!m_dbFacade->IsConnected() && actLogon->isEnabled())
        actLogon->trigger();
    if (m_dbFacade->IsConnected())
        m_dialogFactory->ShowStartTaskOnce();
}

void TMainForm::actLogonExecute()
{
    // When Logon returns false nothing here changes.
    if (!TVarnell::VarnellInstance()->Logon())
        return;
    // The dictionary is taken before Connect and kept for the edit-data SQL and the window title.
    m_dictionary = m_dbFactory->GetDBDictionary();
    m_objectView->Connect(m_dbFactory);
    m_loggedOn = true;
    UpdateActions();
    // The title names the connection's provider and the dictionary's description of the
    // connection.
    setWindowTitle(QStringLiteral("Quorvane -- ") + m_dbFactory->GetConnection()->ProviderName() + QStringLiteral(" (")
                   + m_dictionary->GetConnectionDescription() + QStringLiteral(")"));
}

void TMainForm::actLogoffExecute()
{
    // The SQL windows go first: their results belong to the connection.
    // All are asked before any closes, so a Cancel keeps every one.
    if (!sqlFormsMayClose())
        return;
    m_formManager->CloseAllForms();
    // A window that refused its close keeps the user logged on.
    if (!MDIClient->subWindowList().isEmpty())
        return;
    // A failed facade logoff keeps the logged-on state, though the windows are already closed.
    if (!m_dbFacade->Logoff())
        return;
    // The tree is emptied and the dictionary pointer dropped together with the logged-on flag.
    m_objectView->Clear();
    m_loggedOn = false;
    m_dictionary = nullptr;
    UpdateActions();
    setWindowTitle(QStringLiteral("Quorvane -- Not Logged On"));
}

void TMainForm::actNewSqlExecute()
{
    // nullptr when creating the form failed; the pager has already shown the error.
    if (auto *form = m_formManager->Pager()->AddForm<TSqlForm>(QStringLiteral("Query")))
        form->show();
}

void TMainForm::actEditDataExecute()
{
    const QString name = m_objectView->GetSelectedObject();
    // With nothing selected in the tree no window opens, only this hint.
    if (name.isEmpty()) {
        Prompt()->Message(this, TPromptKind::Information, kTitle, QStringLiteral("Please select a table or view."));
        return;
    }
    auto *form = m_formManager->Pager()->AddForm<TSqlForm>(QStringLiteral("Edit ") + name);
    if (!form)
        return;
    form->show();
    // The select statement comes from the dictionary for the current schema and object, and runs
    // as soon as the window is up.
    form->SetSqlText(m_dictionary->GetExactSelectAllSQL(m_objectView->GetSchema(), name));
    form->actRunSqlExecute();
}

void TMainForm::actOpenExecute()
{
    const QString fileName =
        Prompt()->OpenFile(this, QStringLiteral("Open"), QString(), kSqlFilter, QStringLiteral("sql"));
    if (fileName.isEmpty())
        return;
    QString text = LoadTextFromFile(fileName);
    // Windows line breaks become single newlines before the text reaches the editor.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // An untabbed window: the pager does not know it. It keeps the form's own
    // caption until a run changes it, and opens maximised as the others do.
    auto *form = new TSqlForm;
    auto *child = new TMDIChild;
    child->setWidget(form);
    child->setAttribute(Qt::WA_DeleteOnClose);
    // Added straight to the area: no tab, and nothing listens to its closed signal; the Window
    // menu still lists it.
    MDIClient->addSubWindow(child);
    form->SetSqlFileText(text); // a file keeps its brackets, also on Access
    child->showMaximized();
    // This fires subWindowActivated; the pager finds no tab for this child and leaves the tab bar
    // alone.
    MDIClient->setActiveSubWindow(child);
}

void TMainForm::actSaveExecute()
{
    QMdiSubWindow *active = MDIClient->activeSubWindow();
    // With no active window the last created one is taken, and it is saved only if it holds an SQL
    // form.
    if (!active && !MDIClient->subWindowList().isEmpty())
        active = MDIClient->subWindowList().constLast();
    auto *form = active ? qobject_cast<TSqlForm *>(active->widget()) : nullptr;
    if (!form)
        return;
    const QString fileName =
        Prompt()->SaveFile(this, QStringLiteral("Save"), QString(), kSqlFilter, QStringLiteral("sql"));
    if (fileName.isEmpty())
        return;
    // One line break after each line, in the locale's 8-bit encoding.
    SaveWholeFile(fileName, WithCrLfLineEnds(form->GetSqlText()).toLocal8Bit());
}

void TMainForm::actImportLobExecute()
{
    // Both pass the current schema and the selected table, which may be empty, to the form
    // manager.
    m_formManager->ShowImportForm(m_objectView->GetSchema(), m_objectView->GetSelectedTable());
}

void TMainForm::actExportLobExecute()
{
    m_formManager->ShowExportForm(m_objectView->GetSchema(), m_objectView->GetSelectedTable());
}

void TMainForm::actMergeLOBsExecute()
{
    m_formManager->ShowMergeForm();
}

void TMainForm::actOpenImportTaskExecute()
{
    const QString fileName =
        Prompt()->OpenFile(this, QStringLiteral("Open"), QString(), kImportTaskFilter, QStringLiteral("ilt"));
    if (!fileName.isEmpty())
        OpenImportTaskFile(fileName);
}

void TMainForm::actOpenExportTaskExecute()
{
    const QString fileName =
        Prompt()->OpenFile(this, QStringLiteral("Open"), QString(), kExportTaskFilter, QStringLiteral("elt"));
    if (!fileName.isEmpty())
        OpenExportTaskFile(fileName);
}

void TMainForm::OpenImportTaskFile(const QString &fileName)
{
    m_formManager->OpenImportTask(fileName);
}

void TMainForm::OpenExportTaskFile(const QString &fileName)
{
    m_formManager->OpenExportTask(fileName);
}

void TMainForm::actCreateBatchFileExecute()
{
    m_formManager->CreateBatchFile();
}

void TMainForm::ScheduledTasks1Click()
{
    m_formManager->ShowTaskScheduler();
}

void TMainForm::Options1Click()
{
    m_formManager->ShowOptions();
}

void TMainForm::btnTaskListClick()
{
    m_dialogFactory->ShowStartTask();
}

void TMainForm::mniContentClick()
{
    // The help page is looked for as help/index.html beside the executable.
    const QString page = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("help/index.html"));
    if (!QFileInfo::exists(page)) {
        // A missing page gives only an information box; a page that exists but cannot be opened
        // throws.
        Prompt()->Message(this, TPromptKind::Information, QStringLiteral("Help"),
                          QStringLiteral("Help is not installed: %1 is missing.").arg(QDir::toNativeSeparators(page)));
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(page)))
        throw Exception(QStringLiteral("Can not open the help page %1.").arg(QDir::toNativeSeparators(page)));
}

void TMainForm::openUrl(const QString &url)
{
    // Throws on failure, as the help and exception-file commands do, leaving the report to
    // whatever ran the command.
    if (!QDesktopServices::openUrl(QUrl(url)))
        throw Exception(QStringLiteral("Can not open %1.").arg(url));
}

void TMainForm::mniHomepageClick()
{
    openUrl(ProductHomePage());
}

void TMainForm::mniEmailClick()
{
    openUrl(QStringLiteral("mailto:") + SupportEmail());
}

void TMainForm::ShowLog1Click()
{
    m_formManager->ShowLog();
}

void TMainForm::OpenExceptionFile1Click()
{
    // Before the first logged error the file does not exist, which gives an information box
    // instead of an error.
    const QString file = GetExceptionLogFile(QStringLiteral("Quorvane"));
    if (!QFileInfo::exists(file)) {
        Prompt()->Message(
            this, TPromptKind::Information, kTitle,
            QStringLiteral("No error has been logged yet: %1 does not exist.").arg(QDir::toNativeSeparators(file)));
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
        throw Exception(QStringLiteral("Can not open the exception file %1.").arg(QDir::toNativeSeparators(file)));
}

void TMainForm::Upgrade1Click()
{
    // Throws when no update check has been installed.
    m_dialogFactory->CheckUpdate();
}

void TMainForm::mniAboutClick()
{
    m_dialogFactory->ShowAbout();
}

void TMainForm::pmTreePopup()
{
    // Hides, rather than disables, the item when no table or view is selected.
    pmiEditData->setVisible(!m_objectView->GetSelectedObject().isEmpty());
}

namespace {
// The windows not minimized, each shown normal and placed by its index
// among them and their count.
void TileShownWindows(QMdiArea *area, const std::function<QRect(const QRect &, int, int)> &place)
{
    QList<QMdiSubWindow *> shown;
    // Minimised windows are neither moved nor counted.
    for (QMdiSubWindow *child : area->subWindowList())
        if (!child->isMinimized())
            shown.append(child);
    // Places are computed in viewport coordinates, from the top-left corner.
    const QRect rect = area->viewport()->rect();
    for (int i = 0; i < shown.size(); ++i) {
        // Each is shown normal before its geometry is set, so maximised windows take part too.
        shown[i]->showNormal();
        shown[i]->setGeometry(place(rect, i, int(shown.size())));
    }
}
}

void TMainForm::TileHorizontally()
{
    // One full-width row per window, top to bottom.
    TileShownWindows(MDIClient, [](const QRect &area, int i, int count) {
        // Example: a 600-pixel-high viewport with three windows gives rows 200 high at y 0, 200
        // and 400; any remainder of the division stays unused.
        const int height = area.height() / count;
        return QRect(0, i * height, area.width(), height);
    });
}

void TMainForm::TileVertically()
{
    // One full-height column per window, left to right.
    TileShownWindows(MDIClient, [](const QRect &area, int i, int count) {
        // Example: 1000 pixels wide with three windows gives columns 333 wide at x 0, 333 and 666,
        // leaving one pixel unused.
        const int width = area.width() / count;
        return QRect(i * width, 0, width, area.height());
    });
}

void TMainForm::ArrangeIcons()
{
    // Minimised windows in a row along the bottom edge.
    const QRect area = MDIClient->viewport()->rect();
    int x = 0;
    for (QMdiSubWindow *child : MDIClient->subWindowList()) {
        if (!child->isMinimized())
            continue;
        const QSize size = child->size();
        // Example: two minimised windows 160 wide and 30 high in a 400-high viewport land at (0,
        // 370) and (160, 370).
        child->move(x, area.height() - size.height());
        x += size.width();
    }
}

int RunMainForm()
{
    // Settings are loaded before the window exists, so the start-a-task check in FormShow reads
    // the saved choice.
    TAppSettings::Load();
    auto form = std::make_unique<TMainForm>();
    MainForm = form.get();
    form->show();
    // The form lives until the event loop ends; its destructor then clears MainForm.
    return QApplication::exec();
}
