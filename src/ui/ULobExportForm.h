/*
 * Declares the export task dialog. Its controls are public members, the export session holds the
 * task's settings, and the executor runs it. ControlsToSession and SessionToControls copy settings
 * between the controls and the session. The form owns both the session and the executor for as
 * long as it lives.
 */
#pragma once
// "Export Lob": edits an export task (table or query, LOB column, file
// names, extensions, target folder, sub-folders), runs it with the progress
// display, saves it as a task file.
#include "ui/ULobTaskFormBase.h"

#include <QString>
#include <memory>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class TBrowseEdit;
class TLobExportSession;
class TLobExportSessionExecutor;
class TFieldTypesInfo;

class TLobExportForm : public TLobTaskFormBase {
    Q_OBJECT
public:
    explicit TLobExportForm(QWidget *parent = nullptr);
    ~TLobExportForm() override;

    // The session stays owned by the form, so the pointer is valid only while the form exists.
    TLobExportSession *Session() const { return m_session.get(); }

    void InitLists();
    void SelectTable(const QString &schema, const QString &table);
    void LoadTask(const QString &fileName);

    void ControlsToSession();
    void SessionToControls();
    bool ValidateInput();
    void RunExport();
    void SaveTask();
    // The query editor's text, trimmed, without one final ";".
    QString GetQueryText() const;

    // Handlers for the controls' events.
    void rgFromTypeClick();
    void cbbSchemaChange();
    void cbTableChange();
    void btnShowLobClick();
    void btnExportClick();
    void btnSaveClick();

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

protected:
    // The base class's reject calls StopRun when a close comes during a run and CloseQuery
    // otherwise, which decides whether the close goes ahead.
    bool CloseQuery() override;
    void StopRun() override;

private:
    void FillFieldLists(const TFieldTypesInfo &info);
    void LoadQueryFields(const QString &sql);
    void ShowQueryFields();
    void ClearColumnBoxes();
    void browseFolder();

    // Owned here and destroyed with the form. The destructor is declared out of line for the
    // forward-declared session types.
    std::unique_ptr<TLobExportSession> m_session;
    std::unique_ptr<TLobExportSessionExecutor> m_executor;
};
