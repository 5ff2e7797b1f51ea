#pragma once
// "Save Session": the task file to save to, with the file-name rules of the
// session saver, and the choice to make a batch file afterwards.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class TBrowseEdit;
struct TSessionSaveRequest;

class TSessionSaveDlg : public QDialog {
    Q_OBJECT
public:
    explicit TSessionSaveDlg(QWidget *parent = nullptr);

    // Shows the dialog for the request; true when a file name was accepted
    // (then in the request, with MakeBatch).
    bool Execute(TSessionSaveRequest &request);
    // Completes the name in the edit; shows the message and keeps the
    // dialog open when it is empty or cannot be created.
    bool CheckSessionFile();

    QLabel *lblSessionDesc;
    QLabel *lblSessionFile;
    TBrowseEdit *edtSessionFileBox;
    QLineEdit *edtSessionFile;
    QPushButton *btnSave;
    QPushButton *btnBatch;
    QPushButton *btnCancel;
    bool Result = false;
    bool MakeBatch = false;

private:
    void btnSaveClick();
    void btnBatchClick();
    void browse();
    QString m_filter;
    QString m_defaultExt;
};

// Installs the save question and this dialog as the session manager's, and
// the "Create Batch File" dialog as the batch-file creator's.
void InstallTaskDialogs();
