/*
 * Forwards activation, counting and closing of windows to a pager it creates over the given MDI
 * area and tab bar.
 */
#include "ui/mainwindow/UMDIFormManager.h"

#include "ui/mainwindow/UMDIPager.h"

TMDIFormManager::TMDIFormManager(QWidget *mainForm, QMdiArea *area, QTabBar *pageControl)
    : m_mainForm(mainForm), m_pager(new TMDIPager(mainForm, area, pageControl))
{
}

TMDIFormManager::~TMDIFormManager()
{
    // Deleting the pager also detaches it from the main window.
    delete m_pager;
}

void TMDIFormManager::SetActiveIndex(int index)
{
    m_pager->SetActiveIndex(index);
}

int TMDIFormManager::GetFormCount()
{
    return m_pager->GetPageCount();
}

void TMDIFormManager::CloseAllForms()
{
    m_pager->CloseAll();
}
