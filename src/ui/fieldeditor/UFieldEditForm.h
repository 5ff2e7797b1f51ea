#pragma once
// The logic of the field editor's window: binding the active view to the
// field, the caption, Prior/Next with the save question, tab changes, and
// the search commands of the active view.
#include <QDialog>

class QAction;
class QTabWidget;
class TDBViewFormSelector;
class TFieldDataLink;

class TFieldEditForm : public QDialog {
    Q_OBJECT
public:
    explicit TFieldEditForm(QWidget *parent = nullptr);

    TFieldDataLink *DataLink() const { return m_dataLink; }
    virtual void SetDataLink(TFieldDataLink *link);
    TDBViewFormSelector *Selector() const { return m_selector; }
    // Stores the selector, hands it the page control and builds the views.
    void SetSelector(TDBViewFormSelector *selector);
    QTabWidget *PageControl() const { return m_pageControl; }
    void SetPageControl(QTabWidget *pageControl);
    void SetPriorAction(QAction *action);
    void SetNextAction(QAction *action);
    QAction *PriorAction() const { return m_priorAction; }
    QAction *NextAction() const { return m_nextAction; }

    // Shows the window modally on the current record's field; false (and
    // nothing shown) without a link or data source. A pending edit of the
    // record is posted first; a failed post raises and shows nothing.
    bool Execute();

    void PriorExecute();
    void NextExecute();
    void UpdateNavActions();

    // The six search entries follow the active view's actions.
    QAction *FindItem = nullptr;
    QAction *FindNextItem = nullptr;
    QAction *ReplaceItem = nullptr;
    QAction *FindButton = nullptr;
    QAction *FindNextButton = nullptr;
    QAction *ReplaceButton = nullptr;

protected:
    void PrepareRecord();
    void BindActiveView();
    void AskSaveChanges();
    void WireSearchActions();
    // Load follows the read-only rule.
    virtual void UpdateLoadAction() {}
    void moveRecord(bool forward);

private:
    void pageChanged(int page);

    TFieldDataLink *m_dataLink = nullptr;
    TDBViewFormSelector *m_selector = nullptr;
    QTabWidget *m_pageControl = nullptr;
    QAction *m_priorAction = nullptr;
    QAction *m_nextAction = nullptr;
    int m_boundPage = -1;
};
