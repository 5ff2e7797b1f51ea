#pragma once
// "Create Batch File": shows the logon the batch run will use (password
// masked), takes the task, log and batch file names, writes the logon
// sections and the batch file, and can hand the batch file to the scheduler.
#include "ui/taskforms/UBatchFileCreateDlg.h"

#include <functional>
#include <memory>

class QPushButton;
class TBrowseEdit;
class TLogonBatchOptions;
class TLogonOption;

class TLogonBatchFileCreateDlg : public TBatchFileCreateDlg {
    Q_OBJECT
public:
    explicit TLogonBatchFileCreateDlg(QWidget *parent = nullptr);
    ~TLogonBatchFileCreateDlg() override;

    void SetOptions(TLogonOption *source, TLogonOption *target);
    TLogonBatchOptions *LogonOptions() const { return m_options.get(); }
    // Fills the logon labels, then shows the dialog; Result.
    bool Execute() override;
    // Fills the labels as Execute shows them.
    void ShowLogons();
    // Checks and writes the files; the message box when a check fails.
    bool CreateFromControls();

    // Opens the written batch file for reading (a text editor); replaceable by tests.
    static std::function<bool(const QString &file)> OpenInEditor;

    QLabel *lblSourceDBType, *lblSourceDBOptionString, *lblDestDBType, *lblDestDBOptionString;
    QLabel *lblSessionFile, *lblLogFile, *lblBatchFile;
    QLineEdit *edtSessionFile, *edtLogFile, *edtBatchFile;
    QPushButton *btnOK, *btnScheduleTask, *btnCancel;

private:
    void btnOKClick();
    void btnScheduleTaskClick();
    // True when a file was chosen (and put in the edit).
    bool browse(QLineEdit *edit, bool save, const QString &title, const QString &filter, const QString &ext);

    std::unique_ptr<TLogonBatchOptions> m_options;
};
