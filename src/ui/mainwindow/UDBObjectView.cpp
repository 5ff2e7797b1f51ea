/*
 * Shows a connected database as a tree: a root, with "Tables" and "Views" folders filled from the
 * dictionary for the schema picked in the combo, plus a popup menu to refresh, create, drop, view
 * structure or open data. Connect runs the set-up in a fixed order: the schema combo is hooked,
 * schemas are loaded, the tree and popup are built, objects are loaded, and then menu items are
 * enabled. The dictionary's CurrentSchema and CurrentTable follow the combo and the tree
 * selection. A view-only structure dialog is made once at construction from the registered dialog
 * class, and a fresh table creator is lent to it for each display.
 */
#include "ui/mainwindow/UDBObjectView.h"

#include "db/UCreateTableDlgBase.h"
#include "db/UDBDictionary.h"
#include "db/UDBObjectFactory.h"
#include "db/UNewTableCreator.h"
#include "db/USqlExecutor.h"
#include "db/UTableCreator.h"
#include "gui/UBusyCursor.h"
#include "gui/UCommandGuard.h"
#include "gui/UPromptService.h"
#include "platform/URttiUtil.h"
#include "shell/ULog.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QTreeWidget>

namespace {
const QString kDialogClass = QStringLiteral("UCreateTableDlg.TCreateTableDlg");
// GetSelectedTable and LoadObjects find the folders by these captions, so the captions SetupTree
// gives the folders must match them.
const QString kTables = QStringLiteral("Tables");
const QString kViews = QStringLiteral("Views");
}

TDBObjectView::TDBObjectView() : m_sqlExecutor(std::make_unique<TUniSqlExecutor>())
{
    // Without the registered class, m_structDialog stays null and CanViewStruct reports false.
    if (!TRttiUtil::IsRegistered(kDialogClass))
        return;
    // The main window must come up without it: "View Table Struct" then stays off.
    try {
        // An Exception from creation or from SetViewOnly is logged and leaves m_structDialog
        // empty.
        m_structDialog.reset(TRttiUtil::CreateComponentAs<TCreateTableDlgBase>(kDialogClass));
        // A dialog without view-only support is still kept, but CanViewStruct then reports false.
        if (m_structDialog->SupportsViewOnly())
            m_structDialog->SetViewOnly();
    } catch (const Exception &e) {
        m_structDialog.reset();
        TLog::GlobalLogger()->LogError(QStringLiteral("The table structure view is not available: ") + e.message());
    }
}

TDBObjectView::~TDBObjectView() = default;

bool TDBObjectView::CanCreateTable()
{
    // Checked on each call, so a later registration still enables Create Table; the structure view
    // only gets its dialog at construction.
    return TRttiUtil::IsRegistered(kDialogClass);
}

bool TDBObjectView::CanViewStruct() const
{
    return m_structDialog && m_structDialog->SupportsViewOnly();
}

QWidget *TDBObjectView::window() const
{
    return TreeView ? TreeView->window() : nullptr;
}

void TDBObjectView::Connect(TDBObjectFactory *factory)
{
    // factory must be non-null, as it is dereferenced at once. LoadSchemas sets the combo text
    // that RefreshObjects reads, SetupTree builds the folders LoadObjects looks for, and
    // EnableMenuItems needs the items CreatePopupItems makes.
    m_factory = factory;
    m_dictionary = factory->GetDBDictionary();
    m_sqlExecutor->SetConnection(factory->GetConnection());
    HookSchemaCombo();
    LoadSchemas();
    SetupTree();
    RefreshObjects();
    EnableMenuItems();
}

void TDBObjectView::Clear()
{
    {
        const QSignalBlocker block(SchemaCombo);
        SchemaCombo->clear();
    }
    TreeView->clear();
    DisableMenuItems();
}

void TDBObjectView::EnableMenuItems()
{
    // RefreshItem is null until CreatePopupItems has run, so before the first Connect nothing is
    // enabled.
    if (!RefreshItem)
        return;
    RefreshItem->setEnabled(true);
    CreateTableItem->setEnabled(CanCreateTable());
    ViewDataItem->setEnabled(true);
    // Drop and View Struct depend on the current selection, so they are set from it rather than
    // simply turned on.
    UpdateSelectionItems();
}

void TDBObjectView::DisableMenuItems()
{
    // Items not yet built are null and skipped.
    for (QAction *item : {RefreshItem, CreateTableItem, DropTableItem, ViewStructItem, ViewDataItem})
        if (item)
            item->setEnabled(false);
}

void TDBObjectView::Refresh()
{
    RefreshObjects();
}

QString TDBObjectView::GetSchema() const
{
    return SchemaCombo->currentText();
}

QString TDBObjectView::GetSelectedTable() const
{
    const QTreeWidgetItem *node = TreeView->currentItem();
    // A table node sits at depth three (root, folder, object) under the folder captioned "Tables";
    // the depth test excludes folders and deeper nodes, so selecting a view under "Views" gives an
    // empty string.
    if (node && node->parent() && node->parent()->parent() && !node->parent()->parent()->parent()
        && node->parent()->text(0) == kTables)
        return node->text(0);
    return QString();
}

QString TDBObjectView::GetSelectedObject() const
{
    const QTreeWidgetItem *node = TreeView->currentItem();
    // Same depth test as GetSelectedTable but under either folder, so a view's name is returned
    // too.
    if (node && node->parent() && node->parent()->parent() && !node->parent()->parent()->parent())
        return node->text(0);
    return QString();
}

void TDBObjectView::HookSchemaCombo()
{
    // Connect may run again for each connection; the flag keeps the slot from being connected
    // twice, which would reload twice per pick.
    if (m_comboHooked)
        return;
    m_comboHooked = true;
    // Only a user's pick reloads; filling the list does not.
    GuardedConnect(SchemaCombo, &QComboBox::activated, this, [this] { SchemaChange(); });
}

void TDBObjectView::LoadSchemas()
{
    // Filling the combo moves its current index; the blocker keeps handlers of its signals from
    // seeing those moves.
    const QSignalBlocker block(SchemaCombo);
    SchemaCombo->clear();
    const bool schemas = m_dictionary->SupportsSchemas();
    SchemaLabel->setVisible(schemas);
    SchemaCombo->setVisible(schemas);
    // Without schemas the combo stays empty, so later currentText() calls give an empty string to
    // the dictionary.
    if (!schemas)
        return;
    const QStringList list = m_dictionary->GetSchemas();
    SchemaCombo->addItems(list);
    // If the default schema is not in the list, indexOf gives -1, the combo shows no selection and
    // CurrentSchema becomes empty.
    SchemaCombo->setCurrentIndex(int(list.indexOf(m_dictionary->GetDefaultSchema())));
    SchemaCombo->setEnabled(true);
    m_dictionary->CurrentSchema = SchemaCombo->currentText();
}

void TDBObjectView::SchemaChange()
{
    if (QTreeWidgetItem *root = TreeView->topLevelItem(0))
        root->setText(0, SchemaCombo->currentText());
    RefreshObjects();
    // Set only after the reload, so if RefreshObjects throws, CurrentSchema keeps the previous
    // schema.
    m_dictionary->CurrentSchema = SchemaCombo->currentText();
}

void TDBObjectView::SetupTree()
{
    // Signal links are made once; the popup check and the tree rebuild run on every call.
    if (!m_bound) {
        m_bound = true;
        connect(TreeView, &QTreeWidget::currentItemChanged, this, [this] { TreeChange(); });
        GuardedConnect(TreeView, &QTreeWidget::itemDoubleClicked, this, [this] { TreeDblClick(); });
        TreeView->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(TreeView, &QWidget::customContextMenuRequested, this,
                [this](const QPoint &pos) { PopupMenu->popup(TreeView->viewport()->mapToGlobal(pos)); });
    }
    CreatePopupItems();
    TreeView->clear();
    // Images are taken by index: 0 for the root, 1 and 2 for the folders, 3 for tables and 4 for
    // views.
    auto *root = new QTreeWidgetItem(TreeView, {m_dictionary->GetDatabaseName()});
    root->setIcon(0, Images[0]);
    for (const auto &[text, image] : {std::pair{kTables, 1}, std::pair{kViews, 2}}) {
        auto *folder = new QTreeWidgetItem(root, {text});
        folder->setIcon(0, Images[size_t(image)]);
        // The indicator shows even before loading and when a schema has no objects.
        folder->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
}

void TDBObjectView::RefreshObjects()
{
    const TBusyCursor busy;
    // Thousands of nodes: one repaint at the end, not one per node.
    TreeView->setUpdatesEnabled(false);
    // Painting is turned back on even if a dictionary call throws partway.
    struct Restore {
        QTreeWidget *tree;
        ~Restore() { tree->setUpdatesEnabled(true); }
    } restore{TreeView};
    LoadObjects(kTables, 3, false);
    LoadObjects(kViews, 4, true);
    // Each reload scrolls back to the top.
    TreeView->verticalScrollBar()->setValue(0);
}

void TDBObjectView::LoadObjects(const QString &folderText, int image, bool views)
{
    QTreeWidgetItem *root = TreeView->topLevelItem(0);
    QTreeWidgetItem *folder = root ? FindChildNode(root, folderText) : nullptr;
    // With no root or folder yet, the load is skipped without error.
    if (!folder)
        return;
    // takeChildren detaches the old nodes from the tree, so they must be deleted here.
    qDeleteAll(folder->takeChildren());
    const QString schema = SchemaCombo->currentText();
    const QStringList names = views ? m_dictionary->GetViews(schema) : m_dictionary->GetTables(schema);
    // Nodes are built unparented and added in one addChildren call instead of one insert each.
    QList<QTreeWidgetItem *> nodes;
    nodes.reserve(names.size());
    for (const QString &name : names) {
        auto *node = new QTreeWidgetItem({name});
        node->setIcon(0, Images[size_t(image)]);
        nodes.append(node);
    }
    folder->addChildren(nodes);
    // Every folder is expanded after each load, not only the one just filled.
    root->setExpanded(true);
    for (int i = 0; i < root->childCount(); ++i)
        root->child(i)->setExpanded(true);
}

QTreeWidgetItem *TDBObjectView::FindChildNode(QTreeWidgetItem *node, const QString &text)
{
    for (int i = 0; i < node->childCount(); ++i)
        if (node->child(i)->text(0) == text)
            return node->child(i);
    return nullptr;
}

void TDBObjectView::CreatePopupItems()
{
    // Items are made once; later SetupTree calls find RefreshItem set and return.
    if (RefreshItem)
        return;
    const auto make = [this](const QString &caption, const QString &hint, const QString &name,
                             void (TDBObjectView::*handler)()) {
        auto *item = new QAction(caption, PopupMenu);
        item->setObjectName(name);
        item->setToolTip(hint);
        item->setStatusTip(hint);
        GuardedConnect(item, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        return item;
    };
    RefreshItem = make(QStringLiteral("Refresh"), QStringLiteral("Refresh Object Tree"), QStringLiteral("RefreshItem"),
                       &TDBObjectView::RefreshClick);
    CreateTableItem = make(QStringLiteral("Create Table"), QStringLiteral("Create New Table"),
                           QStringLiteral("CreateTableItem"), &TDBObjectView::CreateTableClick);
    DropTableItem = make(QStringLiteral("Drop Table"), QStringLiteral("Drop Table"), QStringLiteral("DropTableItem"),
                         &TDBObjectView::DropTableClick);
    ViewStructItem = make(QStringLiteral("View Table Struct"), QStringLiteral("View Table Struct"),
                          QStringLiteral("ViewStructItem"), &TDBObjectView::ViewTableStructClick);
    ViewDataItem = make(QStringLiteral("View Table Data"), QStringLiteral("View Table Data"),
                        QStringLiteral("ViewDataItem"), &TDBObjectView::ViewTableDataClick);
    const QList<QAction *> own{RefreshItem, CreateTableItem, DropTableItem, ViewStructItem, ViewDataItem};
    // The own items go before whatever the popup already holds; with an empty popup value(0) is
    // null and insertActions appends them.
    QAction *before = PopupMenu->actions().value(0);
    PopupMenu->insertActions(before, own);
}

void TDBObjectView::UpdateSelectionItems()
{
    const bool table = !GetSelectedTable().isEmpty();
    // Skipped while the menu is disabled, so a selection change cannot switch Drop or View Struct
    // back on before Connect.
    if (DropTableItem && RefreshItem->isEnabled()) {
        DropTableItem->setEnabled(table);
        ViewStructItem->setEnabled(table && CanViewStruct());
    }
}

void TDBObjectView::TreeChange()
{
    UpdateSelectionItems();
    if (m_dictionary)
        m_dictionary->CurrentTable = GetSelectedTable();
}

void TDBObjectView::TreeDblClick()
{
    if (OnOpenObject)
        OnOpenObject();
}

void TDBObjectView::RefreshClick()
{
    Refresh();
}

void TDBObjectView::CreateTableClick()
{
    // Only the multiple-proxy factory can drive TNewTableCreator; any other factory, or none,
    // raises an Exception.
    auto *proxy = dynamic_cast<TMultipleProxyDBObjectFactory *>(m_factory);
    if (!proxy)
        throw Exception(QStringLiteral("Create Table needs the program's database object factory."));
    TNewTableCreator creator;
    creator.SetDBFactory(proxy);
    // The tree is reloaded whatever the outcome; a failed run's own error is
    // the one reported.
    try {
        creator.Execute();
    } catch (...) {
        try {
            Refresh();
        } catch (...) {
        }
        throw;
    }
    // The success path reloads as well, so a new table shows up in the tree.
    Refresh();
}

void TDBObjectView::DropTableClick()
{
    const QString table = GetSelectedTable();
    if (table.isEmpty()) {
        Prompt()->Message(window(), TPromptKind::Information, QStringLiteral("Quorvane"),
                          QStringLiteral("Please select a table."));
        return;
    }
    if (Prompt()->Question(window(), QStringLiteral("Confirm"),
                           QStringLiteral("Drop table ") + table + QStringLiteral("?"),
                           QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel)
        != QMessageBox::Ok)
        return;
    // The dictionary qualifies the table with the combo's schema before it is appended to the
    // statement.
    const QString qualified = m_dictionary->GetExactQualifiedName(GetSchema(), table);
    // An error from the drop propagates and skips the refresh, so the node stays.
    m_sqlExecutor->Execute(QStringLiteral("drop table ") + qualified);
    Refresh();
}

void TDBObjectView::ViewTableStructClick()
{
    const QString table = GetSelectedTable();
    if (table.isEmpty()) {
        Prompt()->Message(window(), TPromptKind::Information, QStringLiteral("Quorvane"),
                          QStringLiteral("Please select a table."));
        return;
    }
    // The selection is checked first, so a click with no table selected prompts even when the view
    // is unavailable.
    if (!CanViewStruct())
        throw Exception(QStringLiteral("The table structure view is not available in this build."));
    std::unique_ptr<TTableInfo> info = m_dictionary->GetTableInfo(GetSchema(), table);
    // The table info and creator live only for this display and are freed when the method returns.
    std::unique_ptr<TTableCreator> creator(TDBObjectFactory::CreateTableCreator(m_factory->GetDBType()));
    // The dialog outlives this creator: it lets go of it however the display ends.
    struct Release {
        // Declared after creator, so its destructor runs first and the dialog drops the pointer
        // before the creator is freed.
        TCreateTableDlgBase *dialog;
        ~Release() { dialog->SetTableCreator(nullptr); }
    } release{m_structDialog.get()};
    // The creator and dictionary are handed over before LoadTableInfo fills the dialog.
    m_structDialog->SetTableCreator(creator.get());
    m_structDialog->SetDBDictionary(m_dictionary);
    m_structDialog->LoadTableInfo(info.get());
    // The dialog's result is ignored here.
    m_structDialog->ExecuteModal();
}

void TDBObjectView::ViewTableDataClick()
{
    // Same callback as a double-click on the tree; nothing happens when none is set.
    if (OnOpenObject)
        OnOpenObject();
}
