#pragma once
// The hex editor's Replace dialog and its record of the last entries.
#include <QByteArray>
#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;
class QPushButton;

struct TReplaceRec {
    QString FindText;
    QString ReplaceText;
    QByteArray FindData;
    QByteArray ReplaceData;
    bool IgnoreCase = false;
    bool FindIsText = false;
    bool ReplaceIsText = false;
    bool ReplaceAll = false;
};

class TdlgReplace : public QDialog {
    Q_OBJECT
public:
    explicit TdlgReplace(QWidget *parent = nullptr);
    QLineEdit *edFind;
    QCheckBox *cbFindText;
    QCheckBox *cbNoCase;
    QLineEdit *edReplace;
    QCheckBox *cbReplaceText;
    QPushButton *Button1;
    QPushButton *Button3;
    QPushButton *Button2;
    bool ReplaceAllPressed() const { return m_replaceAllPressed; }

private:
    void edFindChange();
    void Button3Click();
    bool m_replaceAllPressed = false;
};

// Shows the dialog preset from rec; on OK fills rec and gives true.
bool ShowReplaceDialog(TReplaceRec &rec, QWidget *parent = nullptr);
