#pragma once
// The common part of the batch-file dialogs: the task, log and batch file
// names, the parameter name of the task file, and the options they fill.
#include <QDialog>

class QLabel;
class QLineEdit;
class TBatchOptions;

class TBatchFileCreateDlg : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;

    // "task" (any letter case) captions the task file "Task File" and writes
    // task= on the line; any other name leaves "Session File" and session=.
    void SetParamName(const QString &name);
    void SetSessionFile(const QString &file);
    // The log and batch file names from the task file's.
    void DeriveFileNames();
    virtual bool Execute() = 0;

    bool Result = false;

protected:
    QLabel *SessionLabel = nullptr;
    QLineEdit *SessionFileEdit = nullptr;
    QLineEdit *LogFileEdit = nullptr;
    QLineEdit *BatchFileEdit = nullptr;
    TBatchOptions *Options = nullptr; // owned by the subclass
};
