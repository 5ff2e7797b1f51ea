/*
 * Declares the editor window whose constructor builds every widget and action listed here and
 * hands the search, prior, next and tab members to TFieldEditForm. SetDataLink and
 * UpdateLoadAction override the base so that Load follows whether the bound link is writable.
 */
#pragma once
// "Field Data Editor": the field editor's window with its tool bar, menus,
// view tabs and status bar.
#include "ui/fieldeditor/UFieldEditForm.h"

class QMenuBar;
class QStatusBar;
class QToolBar;

class TCommonFieldEditForm : public TFieldEditForm {
    Q_OBJECT
public:
    explicit TCommonFieldEditForm(QWidget *parent = nullptr);

    void SetDataLink(TFieldDataLink *link) override;

    // Each of these is null only until the constructor runs, and the constructor sets every one.
    QMenuBar *MainMenu1 = nullptr;
    QToolBar *ToolBar1 = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QTabWidget *pgcData = nullptr;
    QAction *acLoad = nullptr;
    QAction *acSave = nullptr;
    QAction *actPrior = nullptr;
    QAction *actNext = nullptr;
    QAction *mniFont = nullptr;
    QAction *mniSearchFind = nullptr;
    QAction *mniSearchFindNext = nullptr;
    QAction *mniSearchReplace = nullptr;
    QAction *btnSearchFind = nullptr;
    QAction *btnSearchFindNext = nullptr;
    QAction *btnSearchReplace = nullptr;

    void acLoadExecute();
    void acSaveExecute();
    void mniFontClick();

protected:
    void UpdateLoadAction() override;
};
