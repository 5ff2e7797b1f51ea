/*
 * Builds the field editor's window in one zero-margin column: a menu bar, a tool bar, a tab widget
 * for the views and a status bar. Load, save, prior, next and six search actions feed the menus
 * and the tool bar. The search actions start disabled. The constructor passes them, together with
 * prior, next and the tab widget, to the base form through FindItem and its siblings,
 * SetPriorAction, SetNextAction and SetPageControl. Load, Save and Font act on the view the
 * selector reports as active, and do nothing when there is none.
 */
#include "ui/fieldeditor/UCommonFieldEditForm.h"

#include "data/UFieldDataLink.h"
#include "gui/UCommandGuard.h"
#include "gui/UTextInputGuard.h"
#include "ui/fieldeditor/UDBViewForm.h"
#include "ui/fieldeditor/UDBViewFormSelector.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// SP_CustomBase serves as the no-icon default because it names no real standard pixmap; any other
// value sets that style icon.
QAction *MakeAction(QObject *parent, const QString &name, const QString &text,
                    QStyle::StandardPixmap icon = QStyle::SP_CustomBase)
{
    auto *action = new QAction(text, parent);
    action->setObjectName(name);
    if (icon != QStyle::SP_CustomBase)
        action->setIcon(QApplication::style()->standardIcon(icon));
    return action;
}

// The standard edit commands act on the focused text control.
void AddEditAction(QMenu *menu, QWidget *window, const QString &name, const QString &text,
                   QKeySequence::StandardKey key, const char *slot)
{
    QAction *action = MakeAction(window, name, text);
    action->setShortcut(key);
    // WidgetWithChildrenShortcut limits the keys to this window and its children, so the same keys
    // pressed in another window do not reach these actions.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The slot name is looked up when the action fires, on whatever widget has the focus at that
    // moment, not on a fixed control.
    QObject::connect(action, &QAction::triggered, window, [slot] {
        QWidget *focus = QApplication::focusWidget();
        // Qt's text edits crash pasting an empty clipboard.
        if (qstrcmp(slot, "paste") == 0 && !ClipboardHasData())
            return;
        // Only plain, rich and single-line text edits are called, and each of them has cut, copy,
        // paste, selectAll and undo slots. Any other focused widget gets nothing.
        if (qobject_cast<QPlainTextEdit *>(focus) || qobject_cast<QTextEdit *>(focus)
            || qobject_cast<QLineEdit *>(focus))
            QMetaObject::invokeMethod(focus, slot);
    });
    menu->addAction(action);
}

} // namespace

TCommonFieldEditForm::TCommonFieldEditForm(QWidget *parent) : TFieldEditForm(parent)
{
    setObjectName(QStringLiteral("CommonFieldEditForm"));
    setWindowTitle(QStringLiteral("Field Data Editor"));
    setSizeGripEnabled(true);

    acLoad = MakeAction(this, QStringLiteral("acLoad"), QStringLiteral("Load"), QStyle::SP_DialogOpenButton);
    acLoad->setToolTip(QStringLiteral("Load form file"));
    acSave = MakeAction(this, QStringLiteral("acSave"), QStringLiteral("Save"), QStyle::SP_DialogSaveButton);
    acSave->setToolTip(QStringLiteral("Save to file"));
    actPrior = MakeAction(this, QStringLiteral("actPrior"), QStringLiteral("Prior"), QStyle::SP_ArrowLeft);
    actPrior->setToolTip(QStringLiteral("Prior"));
    actPrior->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Left));
    // Prior and Next start disabled; the base form receives them through SetPriorAction and
    // SetNextAction at the end of the constructor.
    actPrior->setEnabled(false);
    actNext = MakeAction(this, QStringLiteral("actNext"), QStringLiteral("Next"), QStyle::SP_ArrowRight);
    actNext->setToolTip(QStringLiteral("Next"));
    actNext->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Right));
    actNext->setEnabled(false);
    GuardedConnect(acLoad, &QAction::triggered, this, [this] { acLoadExecute(); });
    GuardedConnect(acSave, &QAction::triggered, this, [this] { acSaveExecute(); });

    btnSearchFind = MakeAction(this, QStringLiteral("btnSearchFind"), QStringLiteral("Find"));
    btnSearchFindNext = MakeAction(this, QStringLiteral("btnSearchFindNext"), QStringLiteral("Find Next"));
    btnSearchReplace = MakeAction(this, QStringLiteral("btnSearchReplace"), QStringLiteral("Replace"));
    mniSearchFind = MakeAction(this, QStringLiteral("mniSearchFind"), QStringLiteral("Find"));
    mniSearchFindNext = MakeAction(this, QStringLiteral("mniSearchFindNext"), QStringLiteral("Find Next"));
    mniSearchReplace = MakeAction(this, QStringLiteral("mniSearchReplace"), QStringLiteral("Replace"));
    // All six search actions start disabled.
    for (QAction *a :
         {btnSearchFind, btnSearchFindNext, btnSearchReplace, mniSearchFind, mniSearchFindNext, mniSearchReplace})
        a->setEnabled(false);
    // The menu shows the view's keys; the view's own actions take them, so
    // these answer only while the menu itself has the focus.
    for (QAction *a : {mniSearchFind, mniSearchFindNext, mniSearchReplace})
        a->setShortcutContext(Qt::WidgetShortcut);

    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    QMenu *file = MainMenu1->addMenu(QStringLiteral("File"));
    // The File menu entries are separate actions that trigger acLoad and acSave, so the menu and
    // the tool bar run the same handlers.
    QAction *open1 = file->addAction(acLoad->icon(), acLoad->text(), acLoad, &QAction::trigger);
    open1->setObjectName(QStringLiteral("Open1"));
    QAction *save1 = file->addAction(acSave->icon(), acSave->text(), acSave, &QAction::trigger);
    save1->setObjectName(QStringLiteral("Save1"));
    // Open mirrors acLoad's enabled state, which UpdateLoadAction sets for each data link.
    connect(acLoad, &QAction::enabledChanged, open1, &QAction::setEnabled);
    QMenu *edit = MainMenu1->addMenu(QStringLiteral("Edit"));
    AddEditAction(edit, this, QStringLiteral("Cut1"), QStringLiteral("Cu&t"), QKeySequence::Cut, "cut");
    AddEditAction(edit, this, QStringLiteral("Copy1"), QStringLiteral("&Copy"), QKeySequence::Copy, "copy");
    AddEditAction(edit, this, QStringLiteral("Paste1"), QStringLiteral("&Paste"), QKeySequence::Paste, "paste");
    AddEditAction(edit, this, QStringLiteral("SelectAll1"), QStringLiteral("Select &All"), QKeySequence::SelectAll,
                  "selectAll");
    AddEditAction(edit, this, QStringLiteral("Undo1"), QStringLiteral("&Undo"), QKeySequence::Undo, "undo");
    QMenu *view = MainMenu1->addMenu(QStringLiteral("View"));
    mniFont = view->addAction(QStringLiteral("Font"));
    mniFont->setObjectName(QStringLiteral("mniFont"));
    GuardedConnect(mniFont, &QAction::triggered, this, [this] { mniFontClick(); });
    QMenu *search = MainMenu1->addMenu(QStringLiteral("Search"));
    search->addAction(mniSearchFind);
    search->addAction(mniSearchFindNext);
    search->addAction(mniSearchReplace);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ToolBar1->addAction(acLoad);
    ToolBar1->addAction(acSave);
    ToolBar1->addAction(btnSearchFind);
    ToolBar1->addAction(btnSearchFindNext);
    ToolBar1->addAction(btnSearchReplace);
    ToolBar1->addSeparator();
    ToolBar1->addAction(actPrior);
    ToolBar1->addAction(actNext);

    pgcData = new QTabWidget(this);
    pgcData->setObjectName(QStringLiteral("pgcData"));
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(MainMenu1);
    layout->addWidget(ToolBar1);
    // Stretch 1 gives all the extra height to the view tabs; the tool bar and the status bar keep
    // their own heights.
    layout->addWidget(pgcData, 1);
    layout->addWidget(StatusBar1);
    resize(688, 426);

    // These hand-offs come last, once every action and the tab widget exist, because the base form
    // receives pointers to them.
    FindItem = mniSearchFind;
    FindNextItem = mniSearchFindNext;
    ReplaceItem = mniSearchReplace;
    FindButton = btnSearchFind;
    FindNextButton = btnSearchFindNext;
    ReplaceButton = btnSearchReplace;
    SetPriorAction(actPrior);
    SetNextAction(actNext);
    SetPageControl(pgcData);
}

// The base form binds first, and the Load action's state is then worked out from the new link.
void TCommonFieldEditForm::SetDataLink(TFieldDataLink *link)
{
    TFieldEditForm::SetDataLink(link);
    UpdateLoadAction();
}

void TCommonFieldEditForm::UpdateLoadAction()
{
    // Load is enabled only for a link that exists and is writable. No link, or a read-only one,
    // greys out Load and, through the connection in the constructor, the File menu's Open.
    acLoad->setEnabled(DataLink() && !DataLink()->ReadOnly());
}

void TCommonFieldEditForm::acLoadExecute()
{
    // LoadFieldFromFile is virtual, so each view reads the file its own way; the binary hex view,
    // for example, also reloads its display.
    if (TDBViewForm *view = Selector()->GetActiveForm())
        view->LoadFieldFromFile();
}

void TCommonFieldEditForm::acSaveExecute()
{
    if (TDBViewForm *view = Selector()->GetActiveForm())
        view->SaveFieldToFile();
}

void TCommonFieldEditForm::mniFontClick()
{
    if (TDBViewForm *view = Selector()->GetActiveForm())
        view->ChangeFont();
}
