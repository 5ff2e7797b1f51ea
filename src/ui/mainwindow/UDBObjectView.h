#pragma once
// The main window's tree of the logged-on database: a root named after the
// database (or the picked schema) with "Tables" and "Views" below it, the
// schema selector for databases with schemas, and five commands it inserts
// ahead of the tree's own popup items.
#include <QIcon>
#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class TCreateTableDlgBase;
class TDBDictionary;
class TDBObjectFactory;
class TUniSqlExecutor;

class TDBObjectView : public QObject {
    Q_OBJECT
public:
    TDBObjectView();
    ~TDBObjectView() override;

    // Set by the owner before the first Connect; none is owned.
    QTreeWidget *TreeView = nullptr;
    QLabel *SchemaLabel = nullptr;
    QComboBox *SchemaCombo = nullptr;
    // database, tables folder, views folder, table, view
    std::array<QIcon, 5> Images;
    QMenu *PopupMenu = nullptr;
    std::function<void()> OnOpenObject;

    QAction *RefreshItem = nullptr;
    QAction *CreateTableItem = nullptr;
    QAction *DropTableItem = nullptr;
    QAction *ViewStructItem = nullptr;
    QAction *ViewDataItem = nullptr;

    void Connect(TDBObjectFactory *factory);
    void Clear();
    void EnableMenuItems();
    void DisableMenuItems();
    void Refresh();

    QString GetSchema() const;
    QString GetSelectedTable() const;
    QString GetSelectedObject() const;
    TDBDictionary *Dictionary() const { return m_dictionary; }
    TCreateTableDlgBase *StructDialog() const { return m_structDialog.get(); }

    // "Create Table" and "View Table Struct" need the create-table dialog.
    static bool CanCreateTable();
    bool CanViewStruct() const;

    void SchemaChange();
    void TreeChange();
    void TreeDblClick();
    void RefreshClick();
    void CreateTableClick();
    void DropTableClick();
    void ViewTableStructClick();
    void ViewTableDataClick();

private:
    void HookSchemaCombo();
    void LoadSchemas();
    void SetupTree();
    void RefreshObjects();
    void LoadObjects(const QString &folder, int image, bool views);
    static QTreeWidgetItem *FindChildNode(QTreeWidgetItem *node, const QString &text);
    void CreatePopupItems();
    void UpdateSelectionItems();
    QWidget *window() const;

    TDBObjectFactory *m_factory = nullptr;
    TDBDictionary *m_dictionary = nullptr;
    std::unique_ptr<TUniSqlExecutor> m_sqlExecutor;
    std::unique_ptr<TCreateTableDlgBase> m_structDialog;
    bool m_bound = false;
    bool m_comboHooked = false;
};
