#pragma once
// The hex editor's Find dialog and its record of the last entries.
#include <QByteArray>
#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;
class QPushButton;

struct TFindRec {
    QString Text;    // the entry as typed
    QByteArray Data; // the bytes to search for
    bool IgnoreCase = false;
    bool IsText = false;
};

// True when the trimmed text is not empty and every character is a blank,
// a digit, A-F or a-f.
bool IsHexText(const QString &text);
// Skips every character that is not a hex digit, joins pairs into bytes,
// drops a last single digit; swaps each byte's halves when asked.
QByteArray HexToBytes(const QString &text, bool swapNibbles);

class TdlgFind : public QDialog {
    Q_OBJECT
public:
    explicit TdlgFind(QWidget *parent = nullptr);
    QLineEdit *edFind;
    QCheckBox *cbText;
    QCheckBox *cbNoCase;
    QPushButton *Button1;
    QPushButton *Button2;

private:
    void edFindChange();
};

// Shows the dialog preset from rec; on OK fills rec and gives true.
bool ShowFindDialog(TFindRec &rec, QWidget *parent = nullptr);
