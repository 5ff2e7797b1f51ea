#pragma once
// A tab strip over the MDI area: one tab per child window added through
// AddForm, paired with its window by pointer. Clicking a tab brings its window
// forward; closing a window removes its tab and activates a neighbour; the
// tab's right-click menu offers Close and Rename. Windows added to the area
// directly have no tab.
#include <QMdiSubWindow>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class QAction;
class QMdiArea;
class QMenu;
class QTabBar;
class QWidget;
class TTabRenameDlg;

// A child window that tells when a close went through.
class TMDIChild : public QMdiSubWindow {
    Q_OBJECT
public:
    using QMdiSubWindow::QMdiSubWindow;

signals:
    void closed(TMDIChild *child);

protected:
    void closeEvent(QCloseEvent *event) override;
};

class TMDIPager : public QObject {
    Q_OBJECT
public:
    TMDIPager(QWidget *mainForm, QMdiArea *area, QTabBar *pageControl);
    ~TMDIPager() override;

    // Creates the window's contents, puts them in a maximised child window with
    // a tab of that caption and shows both; nullptr when creating failed (the
    // error box was the report).
    QWidget *AddForm(const std::function<QWidget *()> &create, const QString &caption);
    template <class T>
    T *AddForm(const QString &caption)
    {
        return static_cast<T *>(AddForm([] { return new T(); }, caption));
    }

    void PageChange();
    void SetActiveIndex(int index);
    // The tab under the point (tab bar coordinates) becomes the clicked and
    // active one; false when the point hits no tab.
    bool PageContextPopup(const QPoint &pos);
    void CloseTabClick();
    void RenameTabClick();
    // Closes every child of the area, tabbed or not, last to first.
    void CloseAll();
    int GetPageCount() const;

    // The child of a tab, or nullptr (a tab whose window is gone).
    QMdiSubWindow *ChildOfTab(int index) const;
    int TabOfChild(const QMdiSubWindow *child) const;

    QMenu *TabMenu = nullptr;
    QAction *CloseItem = nullptr;
    QAction *RenameItem = nullptr;
    std::unique_ptr<TTabRenameDlg> TabRenameDialog;
    int ClickedIndex = -1;

    // Shows the rename dialog modally (a test may replace it).
    std::function<void(TTabRenameDlg *)> ExecRenameDialog;

private:
    void ChildFormClose(TMDIChild *child);
    void ChildActivated(QMdiSubWindow *child);

    QWidget *m_mainForm;
    QMdiArea *m_area;
    QTabBar *m_pageControl;
};
