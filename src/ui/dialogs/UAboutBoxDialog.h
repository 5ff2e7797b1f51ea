#pragma once
// The about box: product line, version of the executable, copyright, and an
// optional support or home-page link.
#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class TVersionLabel;

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *parent = nullptr);

    QLabel *ProgramIcon = nullptr;
    QLabel *ProductName = nullptr;
    TVersionLabel *VersionLabel1 = nullptr;
    QLabel *Copyright = nullptr;
    QLabel *HyperType = nullptr;
    QLabel *HyperLink1 = nullptr;
    QLabel *Comments = nullptr;
    QPushButton *OKButton = nullptr;

    void HyperLink1Click();
};

class TAboutBoxDialog {
public:
    QString ProductName;
    QString Copyright;
    QString Comments;
    QString HyperType;
    QString URL;

    // The box while Execute shows it.
    TAboutBox *AboutBox = nullptr;
    bool Execute(QWidget *parent = nullptr);
    // Fills a box from the properties (Execute does it before showing).
    void Fill(TAboutBox *box) const;
};
