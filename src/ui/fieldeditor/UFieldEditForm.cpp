/*
 * Drives the modal field editor around a selector's tabs. The setup order matters: SetPageControl
 * must come before SetSelector, because SetSelector hands over the page control and builds the
 * tabs at once, and SetDataLink must come before Execute. Execute, Prior/Next and a tab change
 * follow one pattern: the bound view applies its edits and is unbound, the next view is bound to
 * the link, and the six search entries are rewired to it. m_boundPage names the tab whose view is
 * bound and is -1 while no record is shown, so tab signals outside Execute do nothing.
 */
#include "ui/fieldeditor/UFieldEditForm.h"

#include "data/UDataSet.h"
#include "data/UDataSource.h"
#include "data/UFieldDataLink.h"
#include "gui/UCommandGuard.h"
#include "gui/UPromptService.h"
#include "ui/fieldeditor/UDBViewForm.h"
#include "ui/fieldeditor/UDBViewFormSelector.h"

#include <QAction>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QTabWidget>

TFieldEditForm::TFieldEditForm(QWidget *parent) : QDialog(parent) {}

void TFieldEditForm::SetDataLink(TFieldDataLink *link)
{
    m_dataLink = link;
}

void TFieldEditForm::SetSelector(TDBViewFormSelector *selector)
{
    m_selector = selector;
    m_selector->SetPageControl(m_pageControl);
    m_selector->AddForms();
}

void TFieldEditForm::SetPageControl(QTabWidget *pageControl)
{
    m_pageControl = pageControl;
    // pageChanged can rethrow after restoring the tab, so the call goes through Guard.
    connect(m_pageControl, &QTabWidget::currentChanged, this, [this](int page) { Guard([&] { pageChanged(page); }); });
}

void TFieldEditForm::SetPriorAction(QAction *action)
{
    m_priorAction = action;
    GuardedConnect(action, &QAction::triggered, this, [this] { PriorExecute(); });
}

void TFieldEditForm::SetNextAction(QAction *action)
{
    m_nextAction = action;
    GuardedConnect(action, &QAction::triggered, this, [this] { NextExecute(); });
}

bool TFieldEditForm::Execute()
{
    // Returns before any binding, so nothing is shown.
    if (!m_dataLink || !m_dataLink->DataSource() || !m_dataLink->DataSet())
        return false;
    // A pending edit of the record is kept, not thrown away.
    m_dataLink->DataSet()->CheckBrowseMode();
    PrepareRecord();
    UpdateNavActions();
    UpdateLoadAction();
    // Blocks until the dialog closes; tab and record changes run inside it through the connected
    // handlers.
    exec();
    // The view active when the window closed, which is not necessarily the one bound at the start.
    TDBViewForm *view = m_selector->GetActiveForm();
    // Unbound also when applying or posting fails (the data set then keeps
    // the values in its edit state).
    const auto unbind = qScopeGuard([this, view] {
        if (view)
            view->UnbindField();
        m_boundPage = -1;
    });
    // An edit the view refuses is reported here; what did reach the field is
    // still the user's to keep or drop, never left pending without a word.
    if (view)
        Guard([view] { view->ApplyChanges(); });
    AskSaveChanges();
    return true;
}

void TFieldEditForm::PrepareRecord()
{
    BindActiveView();
    QString caption = QStringLiteral("Column: ") + m_dataLink->FieldName();
    if (m_dataLink->ReadOnly())
        caption += QStringLiteral("  (ReadOnly)");
    setWindowTitle(caption);
}

void TFieldEditForm::BindActiveView()
{
    if (TDBViewForm *view = m_selector->GetActiveForm())
        view->UnbindField();
    m_selector->SelectPage();
    // SelectPage switches tabs with signals blocked, so pageChanged never sees this switch; the
    // bound page is recorded here instead.
    m_boundPage = m_pageControl->currentIndex();
    if (TDBViewForm *view = m_selector->GetActiveForm())
        view->BindField(m_dataLink);
    WireSearchActions();
}

void TFieldEditForm::AskSaveChanges()
{
    // A record that is not being edited needs no question.
    if (!m_dataLink->Editing())
        return;
    const auto answer = Prompt()->Question(this, QStringLiteral("Save"), QStringLiteral("Save Changes?"),
                                           QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, QMessageBox::NoIcon);
    if (answer == QMessageBox::Yes)
        m_dataLink->DataSet()->Post();
    else
        m_dataLink->DataSet()->Cancel();
}

void TFieldEditForm::UpdateNavActions()
{
    TDataSet *ds = m_dataLink ? m_dataLink->DataSet() : nullptr;
    if (!ds)
        return;
    // The RecNo() > 1 test also disables Prior on the first record; for example, RecNo 1 with Bof
    // false still gives a disabled action.
    if (m_priorAction)
        m_priorAction->setEnabled(!ds->Bof() && ds->RecNo() > 1);
    if (m_nextAction)
        m_nextAction->setEnabled(!ds->Eof());
}

void TFieldEditForm::moveRecord(bool forward)
{
    TDataSet *ds = m_dataLink->DataSet();
    if (!ds)
        return;
    TDBViewForm *view = m_selector->GetActiveForm();
    // Applied before the question so the view's edits are part of what is posted or cancelled. If
    // Post throws, the view stays bound and the record does not move.
    if (view)
        view->ApplyChanges();
    AskSaveChanges();
    if (view)
        view->UnbindField();
    if (forward)
        ds->Next();
    else
        ds->Prior();
    BindActiveView();
    update();
    UpdateNavActions();
}

void TFieldEditForm::PriorExecute()
{
    moveRecord(false);
}

void TFieldEditForm::NextExecute()
{
    moveRecord(true);
}

void TFieldEditForm::pageChanged(int page)
{
    // Only pages the user changes while a record is shown.
    if (m_boundPage < 0 || page == m_boundPage)
        return;
    try {
        m_selector->PageChanging(m_boundPage);
    } catch (...) {
        // The edit the page refused stays on it, and so does the user.
        const QSignalBlocker block(m_pageControl);
        m_pageControl->setCurrentIndex(m_boundPage);
        throw;
    }
    // Reached only after the old page released its view. A hidden page has no view, so nothing is
    // bound, yet m_boundPage still moves to it.
    m_boundPage = page;
    if (TDBViewForm *view = m_selector->FormAt(page))
        view->BindField(m_dataLink);
    WireSearchActions();
}

void TFieldEditForm::WireSearchActions()
{
    const struct {
        QAction *item;
        QAction *button;
        QAction *TDBViewForm::*viewAction;
    } entries[] = {{FindItem, FindButton, &TDBViewForm::FindAction},
                   {FindNextItem, FindNextButton, &TDBViewForm::FindNextAction},
                   {ReplaceItem, ReplaceButton, &TDBViewForm::ReplaceAction}};
    TDBViewForm *view = m_selector ? m_selector->GetActiveForm() : nullptr;
    for (const auto &s : entries) {
        // The pointer to member picks FindAction, FindNextAction or ReplaceAction of the active
        // view.
        QAction *action = view ? view->*s.viewAction : nullptr;
        for (QAction *entry : {s.item, s.button}) {
            if (!entry)
                continue;
            // Detached: the entry runs the view's command, or nothing.
            entry->disconnect(this);
            // The view action's enabled state is copied at this moment, that is, when the page or
            // record changes.
            entry->setEnabled(action && action->isEnabled());
            if (entry == s.item)
                entry->setShortcut(action ? action->shortcut() : QKeySequence());
            if (action)
                connect(entry, &QAction::triggered, this, [action] { action->trigger(); });
        }
    }
}
