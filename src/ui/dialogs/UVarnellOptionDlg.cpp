/*
 * Shows one check box for the UseLobValueAsName setting, loaded from GetUseLobValueAsName when the
 * dialog is built. OK writes the choice into UseLobValueAsName and saves the export settings.
 * Cancel rejects and leaves the setting as it was.
 */
#include "ui/dialogs/UVarnellOptionDlg.h"

#include "gui/UCommandGuard.h"
#include "lob/UVarnellSettings.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TVarnellOptionDlg::TVarnellOptionDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("VarnellOptionDlg"));
    setWindowTitle(QStringLiteral("Options"));
    auto *bevel = new QFrame(this);
    bevel->setFrameShape(QFrame::StyledPanel);
    chkUseLobValueAsName =
        new QCheckBox(QStringLiteral("Use LOB Value As Name (For Exported File Name, Ext, SubFolder, etc.)  "), bevel);
    chkUseLobValueAsName->setObjectName(QStringLiteral("chkUseLobValueAsName"));
    chkUseLobValueAsName->setChecked(GetUseLobValueAsName());
    auto *inner = new QVBoxLayout(bevel);
    inner->addWidget(chkUseLobValueAsName);
    inner->addStretch(1);
    btnOKBtn = new QPushButton(QStringLiteral("OK"), this);
    btnOKBtn->setObjectName(QStringLiteral("btnOKBtn"));
    btnOKBtn->setDefault(true);
    btnCancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancelBtn->setObjectName(QStringLiteral("btnCancelBtn"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOKBtn);
    buttons->addWidget(btnCancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(bevel, 1);
    layout->addLayout(buttons);
    // The designed width; the height only what the one option needs, no empty panel.
    resize(405, sizeHint().height());
    GuardedConnect(btnOKBtn, &QPushButton::clicked, this, [this] { btnOKBtnClick(); });
    connect(btnCancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TVarnellOptionDlg::btnOKBtnClick()
{
    // The old value is kept so that a failed save puts the global setting back, instead of leaving
    // an unsaved choice in it.
    const bool before = UseLobValueAsName;
    UseLobValueAsName = chkUseLobValueAsName->isChecked();
    try {
        SaveExportSettings();
    } catch (...) {
        UseLobValueAsName = before; // not saved: the dialog stays open with the choice
        // The exception is rethrown unchanged, so whoever receives it from the click sees the
        // save's own error.
        throw;
    }
    // This is reached only after SaveExportSettings returned without throwing.
    accept();
}
