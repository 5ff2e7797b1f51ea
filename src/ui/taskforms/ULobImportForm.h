#pragma once
// "Import Lob": edits an import task (folder, table, LOB column, name and
// folder columns, insert or update, extension), runs it with the progress
// display, saves it as a task file.
#include "ui/taskforms/ULobSessionFormBase.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class TBrowseEdit;
class TLobImportSession;
namespace LobTaskFormUtil {
class TTablePicker;
}

class TLobImportForm : public TLobSessionFormBase {
    Q_OBJECT
public:
    explicit TLobImportForm(QWidget *parent = nullptr);
    ~TLobImportForm() override;

    TLobImportSession *Session() const;

    void InitLists();
    void SelectTable(const QString &schema, const QString &table);

    void ControlsToSession() override;
    void SessionToControls() override;
    bool ValidateInput();
    void RunImport() { RunTask(); }

    void cbbSchemaChange();
    void cbTableChange();
    void rgExtClick();
    void chkFolderFieldClick();
    void btnImportClick();

    QComboBox *cbbSchema, *cbTable, *cbLobField;
    TBrowseEdit *edtLoadFolderBox;
    QLineEdit *edtLoadFolder;
    QCheckBox *chkIncludeSubFolder;
    QComboBox *cbNameField;
    QCheckBox *chkIncludeNameExt;
    QCheckBox *chkFolderField;
    QComboBox *cbbFolderField;
    TRadioGroup *rgImportType;
    TRadioGroup *rgExt;
    QLineEdit *edtExt;
    QPushButton *btnImport, *btnSave;

private:
    void browseFolder();
    std::unique_ptr<LobTaskFormUtil::TTablePicker> m_tables;
};
