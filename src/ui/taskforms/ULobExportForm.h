#pragma once
// "Export Lob": edits an export task (table or query, LOB column, file
// names, extensions, target folder, sub-folders), runs it with the progress
// display, saves it as a task file.
#include "ui/taskforms/ULobSessionFormBase.h"

#include <QString>
#include <memory>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class TBrowseEdit;
class TLobExportSession;
namespace LobTaskFormUtil {
class TTablePicker;
}
class TFieldTypesInfo;

class TLobExportForm : public TLobSessionFormBase {
    Q_OBJECT
public:
    explicit TLobExportForm(QWidget *parent = nullptr);
    ~TLobExportForm() override;

    TLobExportSession *Session() const;

    void InitLists();
    void SelectTable(const QString &schema, const QString &table);

    void ControlsToSession() override;
    void SessionToControls() override;
    bool ValidateInput();
    void RunExport() { RunTask(); }
    // The query editor's text, trimmed, without one final ";".
    QString GetQueryText() const;

    void rgFromTypeClick();
    void cbbSchemaChange();
    void cbTableChange();
    void btnShowLobClick();
    void btnExportClick();

    TRadioGroup *rgFromType;
    QComboBox *cbbSchema;
    QLabel *lblSchema, *lblQuery, *lblTable, *lblWhere;
    QPlainTextEdit *edtQuery;
    QComboBox *cbTable;
    QPlainTextEdit *memWhere;
    QComboBox *cbLobField;
    QPushButton *btnShowLob;
    TRadioGroup *rgName;
    QComboBox *cbNameField;
    TRadioGroup *rgExt;
    QComboBox *cbExtField;
    QLineEdit *edtExt;
    TBrowseEdit *deSaveToBox;
    QLineEdit *deSaveTo;
    TRadioGroup *rgSubFolders;
    QSpinBox *seSubCount;
    QComboBox *cbSubFolderField;
    QPushButton *btnExport;
    QPushButton *btnSave;

private:
    void FillFieldLists(const TFieldTypesInfo &info);
    void LoadQueryFields(const QString &sql);
    void ShowQueryFields();
    void ClearColumnBoxes();
    void browseFolder();
    std::unique_ptr<LobTaskFormUtil::TTablePicker> m_tables;
};
