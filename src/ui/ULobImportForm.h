#pragma once
// "Import Lob": edits an import task (folder, table, LOB column, name and
// folder columns, insert or update, extension), runs it with the progress
// display, saves it as a task file.
#include "ui/ULobTaskFormBase.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class TBrowseEdit;
class TLobImportSession;
class TLobImportSessionExecutor;

class TLobImportForm : public TLobTaskFormBase {
    Q_OBJECT
public:
    explicit TLobImportForm(QWidget *parent = nullptr);
    ~TLobImportForm() override;

    TLobImportSession *Session() const { return m_session.get(); }

    void InitLists();
    void SelectTable(const QString &schema, const QString &table);
    void LoadTask(const QString &fileName);

    void ControlsToSession();
    void SessionToControls();
    bool ValidateInput();
    void RunImport();
    void SaveTask();

    void cbbSchemaChange();
    void cbTableChange();
    void rgExtClick();
    void chkFolderFieldClick();
    void btnImportClick();
    void btnSaveClick();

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

protected:
    bool CloseQuery() override;
    void StopRun() override;

private:
    void browseFolder();

    std::unique_ptr<TLobImportSession> m_session;
    std::unique_ptr<TLobImportSessionExecutor> m_executor;
};
