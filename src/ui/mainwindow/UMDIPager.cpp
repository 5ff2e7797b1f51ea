/*
 * Pairs one tab with each child window added through AddForm, the tab's data holding the child's
 * address as an integer. A tab change runs PageChange to activate its child; a child's own
 * activation makes its tab current under a signal blocker; an accepted close runs ChildFormClose,
 * which drops the tab and picks a neighbour. ClickedIndex carries the right-clicked tab to the
 * Close and Rename items.
 */
#include "ui/mainwindow/UMDIPager.h"

#include "gui/UCommandGuard.h"
#include "gui/UPromptService.h"
#include "shell/ULog.h"
#include "ui/mainwindow/UProductInfo.h"
#include "ui/mainwindow/UTabRenameDlg.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QSignalBlocker>
#include <QTabBar>

void TMDIChild::closeEvent(QCloseEvent *event)
{
    // The base class may leave the event ignored; only an accepted close is announced, so a window
    // that stays keeps its tab.
    QMdiSubWindow::closeEvent(event);
    if (event->isAccepted())
        emit closed(this);
}

TMDIPager::TMDIPager(QWidget *mainForm, QMdiArea *area, QTabBar *pageControl)
    : QObject(mainForm), m_mainForm(mainForm), m_area(area), m_pageControl(pageControl)
{
    connect(m_pageControl, &QTabBar::currentChanged, this, [this] { PageChange(); });
    m_pageControl->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_pageControl, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // Outside every tab there is nothing to close or rename.
        if (PageContextPopup(pos))
            TabMenu->popup(m_pageControl->mapToGlobal(pos));
    });
    connect(m_area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *child) { ChildActivated(child); });

    TabMenu = new QMenu(mainForm);
    TabMenu->setObjectName(QStringLiteral("TabMenu"));
    CloseItem = TabMenu->addAction(QStringLiteral("Close"));
    CloseItem->setObjectName(QStringLiteral("CloseItem"));
    RenameItem = TabMenu->addAction(QStringLiteral("Rename"));
    RenameItem->setObjectName(QStringLiteral("RenameItem"));
    GuardedConnect(CloseItem, &QAction::triggered, this, [this] { CloseTabClick(); });
    GuardedConnect(RenameItem, &QAction::triggered, this, [this] { RenameTabClick(); });
    TabRenameDialog = std::make_unique<TTabRenameDlg>();
    // The default runs the dialog modally; RenameTabClick reads its Accepted flag and edit text
    // afterwards.
    ExecRenameDialog = [](TTabRenameDlg *dialog) { dialog->exec(); };
}

TMDIPager::~TMDIPager() = default;

QWidget *TMDIPager::AddForm(const std::function<QWidget *()> &create, const QString &caption)
{
    QWidget *form = nullptr;
    try {
        form = create();
        form->setWindowTitle(caption);
        auto *child = new TMDIChild;
        child->setWidget(form);
        child->setAttribute(Qt::WA_DeleteOnClose);
        m_area->addSubWindow(child);
        connect(child, &TMDIChild::closed, this, [this](TMDIChild *closing) { ChildFormClose(closing); });
        const int index = m_pageControl->addTab(caption);
        // The address is only ever compared, in ChildOfTab and TabOfChild, against the area's live
        // children.
        m_pageControl->setTabData(index, QVariant::fromValue(reinterpret_cast<quintptr>(child)));
        {
            // The new tab is made current once its window shows.
            const QSignalBlocker block(m_pageControl);
            m_pageControl->setCurrentIndex(index);
        }
        m_pageControl->show();
        child->showMaximized();
        // This fires subWindowActivated; ChildActivated finds the tab already current and leaves
        // it.
        m_area->setActiveSubWindow(child);
        return form;
    } catch (const Exception &e) {
        TLog::GlobalLogger()->LogError(e.message());
    } catch (const std::exception &e) {
        TLog::GlobalLogger()->LogError(QString::fromLocal8Bit(e.what()));
    }
    {
        // Reached for any Exception or std::exception while building the window; form is nullptr
        // when create itself threw.
        Prompt()->Message(m_mainForm, TPromptKind::Error, QStringLiteral("System Error"),
                          QStringLiteral("Form create error, please send mail to ") + SupportEmail()
                              + QStringLiteral("!"));
        return form;
    }
}

QMdiSubWindow *TMDIPager::ChildOfTab(int index) const
{
    if (index < 0 || index >= m_pageControl->count())
        return nullptr;
    // Looking the key up among live children makes a tab whose window is gone yield nullptr, not a
    // freed pointer.
    const quintptr key = m_pageControl->tabData(index).value<quintptr>();
    for (QMdiSubWindow *child : m_area->subWindowList())
        if (reinterpret_cast<quintptr>(child) == key)
            return child;
    return nullptr;
}

int TMDIPager::TabOfChild(const QMdiSubWindow *child) const
{
    const quintptr key = reinterpret_cast<quintptr>(child);
    for (int i = 0; i < m_pageControl->count(); ++i)
        if (m_pageControl->tabData(i).value<quintptr>() == key)
            return i;
    return -1;
}

void TMDIPager::PageChange()
{
    // A tab without a live child, or no current tab (index -1), leaves the area as it is.
    if (QMdiSubWindow *child = ChildOfTab(m_pageControl->currentIndex())) {
        m_area->setActiveSubWindow(child);
        child->showMaximized();
    }
}

void TMDIPager::SetActiveIndex(int index)
{
    {
        // The signal is blocked and PageChange called directly, so it runs exactly once, even when
        // index was already current and currentChanged would not fire.
        const QSignalBlocker block(m_pageControl);
        m_pageControl->setCurrentIndex(index);
    }
    PageChange();
}

bool TMDIPager::PageContextPopup(const QPoint &pos)
{
    ClickedIndex = m_pageControl->tabAt(pos);
    if (ClickedIndex < 0)
        return false;
    SetActiveIndex(ClickedIndex);
    return true;
}

void TMDIPager::CloseTabClick()
{
    // The tab goes only when the close is accepted, through closed and ChildFormClose.
    if (QMdiSubWindow *child = ChildOfTab(ClickedIndex))
        child->close();
}

void TMDIPager::RenameTabClick()
{
    if (ClickedIndex < 0 || ClickedIndex >= m_pageControl->count())
        return;
    const QString current = m_pageControl->tabText(ClickedIndex);
    TabRenameDialog->lblCurrentName->setText(current);
    TabRenameDialog->edtNewName->setText(current);
    // Reset first, so a dialog left without confirming reads as a cancel.
    TabRenameDialog->Accepted = false;
    ExecRenameDialog(TabRenameDialog.get());
    const QString name = TabRenameDialog->edtNewName->text();
    // Blank or whitespace-only names are ignored; an accepted name is kept untrimmed.
    if (!TabRenameDialog->Accepted || name.trimmed().isEmpty())
        return;
    m_pageControl->setTabText(ClickedIndex, name);
    if (QMdiSubWindow *child = ChildOfTab(ClickedIndex)) {
        child->setWindowTitle(name);
        if (child->widget())
            child->widget()->setWindowTitle(name);
    }
}

void TMDIPager::CloseAll()
{
    // A copy taken up front, since closes change the area's list; a child that refuses stays open.
    const QList<QMdiSubWindow *> children = m_area->subWindowList(QMdiArea::CreationOrder);
    for (qsizetype i = children.size() - 1; i >= 0; --i)
        children.at(i)->close();
}

int TMDIPager::GetPageCount() const
{
    return m_pageControl->count();
}

void TMDIPager::ChildFormClose(TMDIChild *child)
{
    const int index = TabOfChild(child);
    if (index >= 0) {
        {
            const QSignalBlocker block(m_pageControl);
            m_pageControl->removeTab(index);
            if (m_pageControl->count() > 0)
                m_pageControl->setCurrentIndex(index == 0 ? m_pageControl->count() - 1 : index - 1);
        }
        // Called directly because the blocker kept currentChanged from running it; it maximises
        // and activates the newly current child.
        if (m_pageControl->count() > 0)
            PageChange();
    }
    if (m_pageControl->count() == 0)
        m_pageControl->hide();
}

void TMDIPager::ChildActivated(QMdiSubWindow *child)
{
    // A window brought forward by a click of its own makes its tab current.
    const int index = TabOfChild(child);
    // child is null when the area loses its active window; the blocker keeps PageChange from
    // maximising the window just brought forward.
    if (child && index >= 0 && index != m_pageControl->currentIndex()) {
        const QSignalBlocker block(m_pageControl);
        m_pageControl->setCurrentIndex(index);
    }
}
