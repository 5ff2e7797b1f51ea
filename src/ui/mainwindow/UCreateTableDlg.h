#pragma once
// The form on which a table is designed: schema, name, columns and indexes.
// It knows no SQL dialect: types, capabilities, name cleaning and checks and
// the statements come from the database type's table creator. It creates the
// table (create mode) or shows an existing table's structure (view-only).
#include "db/UCreateTableDlgBase.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLayout;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QToolButton;
class QWidget;
class TDBDictionary;
class TSqlMessageForm;
class TTableInfo;

class TCreateTableDlg : public QDialog, public TCreateTableDlgBase {
    Q_OBJECT
public:
    explicit TCreateTableDlg(QWidget *parent = nullptr);
    ~TCreateTableDlg() override;

    // Columns of the two grids.
    enum { clmFieldName, clmDataType, clmDefaultValue, clmNotNull, clmPK, clmAutoInc };
    enum { clmIndexName, clmColumns, clmIndexType };

    bool SupportsViewOnly() const override { return true; }
    void SetViewOnly() override;
    bool ViewOnly() const { return m_viewOnly; }
    void SetTableCreator(TTableCreator *creator) override;
    void SetDBDictionary(TDBDictionary *dictionary) override;
    void SelectSchema(const QString &name);
    void SetTableName(const QString &name) override;
    QString GetTableName() const override;
    void SetFieldList(QStringList *fields) override;
    void LoadFieldList() override;
    void LoadTableInfo(const TTableInfo &info);
    void LoadTableInfo(TTableInfo *info) override
    {
        if (info)
            LoadTableInfo(*info);
    }
    bool ExecuteModal() override;
    bool Created() const override { return m_created; }

    // The first problem of the input is shown and the cell selected; true when there is none.
    bool ValidateInput();
    void ReadTableInfo(TTableInfo &info) const;
    void ShowSql();
    bool CreateTable();

    QWidget *pnlDesign;
    QLabel *lblSchema;
    QComboBox *cbbSchema;
    QLabel *lbl1;
    QLineEdit *edtTableName;
    QTabWidget *pcTable;
    QWidget *tsColumns;
    QWidget *tsIndexes;
    QTableWidget *grdColumns;
    QToolButton *btnInsertColumn;
    QToolButton *btnDeleteColumn;
    QTableWidget *grdIndexes;
    QToolButton *btnInsertIndex;
    QToolButton *btnDeleteIndex;
    QWidget *pnlSql;
    QPlainTextEdit *synSql;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;
    QToolButton *btnChangeView;
    QMenu *pmChangeView;
    QAction *pmiViewSQL;
    QAction *pmiViewForm;
    TSqlMessageForm *MessageForm;

private:
    void CreateDesignPanel();
    void CreateColumnsGrid();
    void CreateIndexesGrid();
    void CreateSqlPanel();
    QLayout *CreateButtons();
    void OKBtnClick();
    void CancelBtnClick();
    void pmiViewSQLClick();
    void pmiViewFormClick();
    void grdColumnsAfterEdit(int column, int row);
    void InsertRow(QTableWidget *grid);
    void DeleteRow(QTableWidget *grid, const QString &message);
    void AddColumnRow(const QString &name, const QString &type, const QString &defaultValue, bool notNull,
                      bool primaryKey, bool autoInc);
    void AddIndexRow(const QString &name, const QString &columns, int kind);
    void ClearGrids();
    void ActivateBothTabs();
    // Shows the message and selects the cell on its tab.
    bool Refuse(const QString &message, QTableWidget *grid = nullptr, int row = -1, int column = -1);
    QString UniqueName(const QString &name, QStringList &used) const;

    TTableCreator *m_creator = nullptr;
    TDBDictionary *m_dictionary = nullptr;
    QStringList *m_fieldList = nullptr;
    bool m_viewOnly = false;
    bool m_created = false;
};

// Registers the dialog under "UCreateTableDlg.TCreateTableDlg", so the
// create-table command can make it.
void RegisterCreateTableDlg();

// The object tree's "View Table Struct": the view-only dialog shows the
// table's structure, read from the dictionary, with the database type's
// table creator (made for this display and freed after it).
void ShowTableStruct(TCreateTableDlg &dialog, const QString &dbType, TDBDictionary *dictionary, const QString &schema,
                     const QString &table);
