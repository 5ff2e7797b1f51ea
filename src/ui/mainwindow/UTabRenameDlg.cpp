/*
 * Builds a small dialog with the tab's current name in a label and a line edit for the new one, in
 * a two-by-two grid above OK and Cancel. Both buttons go through their click methods, which record
 * the outcome in Accepted before closing, so a caller can read Accepted as well as the exec
 * result.
 */
#include "ui/mainwindow/UTabRenameDlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TTabRenameDlg::TTabRenameDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TabRenameDlg"));
    setWindowTitle(QStringLiteral("Rename Tab Name"));
    Label1 = new QLabel(QStringLiteral("Current Tab name: "), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    lblCurrentName = new QLabel(this);
    lblCurrentName->setObjectName(QStringLiteral("lblCurrentName"));
    Label2 = new QLabel(QStringLiteral("New Tab name: "), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    edtNewName = new QLineEdit(this);
    edtNewName->setObjectName(QStringLiteral("edtNewName"));
    Label2->setBuddy(edtNewName);
    edtNewName->setMinimumWidth(220);

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    // OK is the default button, so pressing Enter in the edit accepts the dialog.
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));

    auto *grid = new QGridLayout;
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(lblCurrentName, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(edtNewName, 1, 1);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(OKBtn, QDialogButtonBox::AcceptRole);
    buttons->addButton(CancelBtn, QDialogButtonBox::RejectRole);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);

    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
}

void TTabRenameDlg::OKBtnClick()
{
    Accepted = true;
    accept();
}

void TTabRenameDlg::CancelBtnClick()
{
    // Escape and the window's close button reach reject() without passing through this method, so
    // Accepted is reset only when Cancel is clicked.
    Accepted = false;
    reject();
}
