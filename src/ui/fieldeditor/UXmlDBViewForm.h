#pragma once
// The "Xml" view of a large object: the element tree, the attribute list of
// the focused element and its source, over TXmlEditor. Every edit writes
// the whole document into the field at once; looking and moving around
// write nothing. An empty or malformed value shows nothing and is never
// written back.
#include "ui/fieldeditor/UDBViewForm.h"

#include <functional>
#include <optional>

class QAction;
class QMenu;
class QMenuBar;
class QModelIndex;
class QPlainTextEdit;
class QTableView;
class QToolBar;
class QToolButton;
class QTreeView;
class TXmlEditor;
class TViewNotice;

class TXmlDBViewForm : public TDBViewForm {
    Q_OBJECT
public:
    explicit TXmlDBViewForm(QWidget *parent = nullptr);

    QString GetFileFilter() const override;
    void BindField(TFieldDataLink *link) override;
    void UnbindField() override;
    // Source typed into the element-source pane and not applied yet.
    void ApplyChanges() override;
    // As any command: typed source goes in first, or nothing is saved.
    void SaveFieldToFile() override;
    TXmlEditor *XmlEditor() const { return m_editor; }
    QTreeView *Tree() const { return stXmlTree; }
    QTableView *AttributeList() const { return stAttributes; }
    QPlainTextEdit *Source() const { return mmXMLSource; }
    // Why the value is shown read-only; hidden when it is not.
    TViewNotice *Notice() const { return m_notice; }

    QAction *acElementUp, *acElementDown, *acElementInsertBefore, *acElementInsertAfter, *acElementInsertSub,
        *acCommentInsert, *acElementDelete, *acAttributeAdd, *acAttributeDelete, *acAttributeUp, *acAttributeDown,
        *acAddComment, *acAddStyleSheet, *acSingleNodeAsAttrib, *acHideSingleNodes, *acReadableNames, *acOutputReadable,
        *acApplySource;
    QMenuBar *mnuMain;
    QMenu *pmTree, *pmAddElement, *pmAttributes;
    QToolButton *tbElementAdd;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void loadValue();
    // Read-only: the trees, the source pane and the commands that change
    // the document are locked.
    void lock(bool on);
    void writeBack();
    void treeCurrentChanged(const QModelIndex &current);
    void showSource();
    void sourceEdited();
    // Applies the typed source to the current element; false, with a
    // message that ends in what becomes of the typed text (dropped when the
    // value is being left), when it is not one well-formed element.
    bool applySource(bool leaving = false);
    void tell(const QString &message);
    void restoreCurrent();
    void showAttributeRow();
    QAction *action(const QString &name, const QString &text);
    // Connects a command that changes the document.
    void editCommand(QAction *action, const std::function<void()> &command);
    void buildActions();
    // The constructor's steps, in order: the panes, the menus, the icons,
    // the layout, and the wiring of the views to the editor.
    void setUpTree();
    void setUpAttributeList();
    void setUpSourcePane();
    void buildMenus();
    void setIcons();
    QToolBar *newElementBar();
    QToolBar *newAttributeBar();
    void layOut();
    void wireViews();

    TXmlEditor *m_editor;
    QTreeView *stXmlTree;
    QTableView *stAttributes;
    QPlainTextEdit *mmXMLSource;
    TViewNotice *m_notice;
    QMetaObject::Connection m_changed;
    bool m_updating = false;
    bool m_sourceShown = false;
    bool m_sourceDirty = false;
    // Set while the click that took the focus from the pane, whose source
    // was refused, goes on to the tree: it keeps the box from coming twice.
    bool m_refusedOnLeaving = false;
    std::optional<QString> m_refused; // the source in the pane whose refusal was told
    bool m_reselecting = false;
    QString m_loadError; // why the value could not be read
    bool m_lossWarned = false;
};

void RegisterXmlDBViewForm();
