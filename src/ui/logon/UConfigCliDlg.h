#pragma once
// "Configure DB2 CLI Driver": the folder of the DB2 CLI driver, remembered
// per user; OK puts its bin folder on the user's search path.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class TConfigCliDlg : public QDialog {
    Q_OBJECT
public:
    explicit TConfigCliDlg(QWidget *parent = nullptr);

    // Shows the stored folder, runs the dialog modally; true when saved.
    bool Execute();
    bool Saved = false;

    QLineEdit *edtFolder = nullptr;
    QToolButton *btnBrowse = nullptr;
    QLabel *lblConfigCLI = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnCancel = nullptr;

    void btnSaveClick();
    void btnCancelClick();
    // A blank folder: the message, the focus back on the folder, false.
    bool ValidateFolder();

private:
    void browse();
};
