#pragma once
// The form manager over the tab pager of an MDI main window.
#include "ui/mainwindow/UFormManager.h"

#include <memory>

class QMdiArea;
class QTabBar;
class QWidget;
class TMDIPager;

class TMDIFormManager : public TFormManager {
public:
    TMDIFormManager(QWidget *mainForm, QMdiArea *area, QTabBar *pageControl);
    ~TMDIFormManager() override;

    void SetActiveIndex(int index) override;
    int GetFormCount() override;
    void CloseAllForms() override;
    TMDIPager *Pager() const { return m_pager; }

protected:
    QWidget *m_mainForm;

private:
    TMDIPager *m_pager; // parented to the main window
};
