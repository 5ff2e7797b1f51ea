#pragma once
// The "Open With" view: writes the value to a temporary file and opens it
// with the system's program for a file type or with a program the user
// picked. The temp folder is kept in the setting "tempfolder".
#include "ui/fieldeditor/UDBViewForm.h"

class QLineEdit;
class QListWidget;
class QPushButton;

class TExtDBViewForm : public TDBViewForm {
    Q_OBJECT
public:
    explicit TExtDBViewForm(QWidget *parent = nullptr);

    void BindField(TFieldDataLink *link) override;
    QString TempFolder() const { return m_tempFolder; }
    void SetTempFolder(const QString &folder);
    void SetProgram(const QString &program);
    QString OpenMode() const { return m_openMode; }
    QString TempFile() const { return m_tempFile; }
    // "<description> (<.ext>)" for every file type the MIME database knows, read anew;
    // "Show File Format List" keeps it for every view made after.
    static QStringList FileTypeList();
    static QString ExtractListExt(const QString &entry);

    QLineEdit *edtExt;
    QLineEdit *deTempFolder;
    QLineEdit *feProgram;
    QPushButton *btnClear;
    QPushButton *btnExe;
    QPushButton *btnGet;
    QListWidget *ListBox1;

private:
    void openFile();
    void clearTempFile();
    void chooseListEntry();
    QString writeTempFile(const QString &name);
    QString m_tempFolder;
    QString m_tempFile;
    QString m_openMode;
};

void RegisterExtDBViewForm();
