/*
 * Shows the result of an update check in a cream-coloured modal notice. Run creates a TUpdateCheck
 * and gives it two callbacks. Each callback builds a fresh dialog, copies the check's versions
 * into it and calls ShowUpdateAvailable or ShowNoUpdate. Run then starts the check in start-up or
 * on-demand mode. Each Show method rewrites the header, the text and the link before exec, so one
 * dialog class serves both notices. Ticking the box writes the registry value at once, not on
 * Close.
 */
#include "ui/dialogs/UNotifyUpdateDlg.h"

#include "gui/UHyperLink.h"
#include "shell/UNotifyUpdate.h"
#include "shell/URegistryUtil.h"
#include "shell/UUpdateCheck.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TNotifyUpdateDlg::TNotifyUpdateDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("NotifyUpdateDlg"));
    setWindowTitle(QStringLiteral("Upgrade Notify"));
    QPalette cream = palette();
    cream.setColor(QPalette::Window, QColor(255, 251, 240));
    setPalette(cream);
    setAutoFillBackground(true);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::StyledPanel);
    lblHeader = new QLabel(QStringLiteral("Updates are available for "), Bevel1);
    lblHeader->setObjectName(QStringLiteral("lblHeader"));
    lblHeader->setWordWrap(true);
    QFont bold = lblHeader->font();
    bold.setBold(true);
    lblHeader->setFont(bold);
    lblNotify = new QLabel(QStringLiteral("Please download and install latest version from "), Bevel1);
    lblNotify->setObjectName(QStringLiteral("lblNotify"));
    lblNotify->setWordWrap(true);
    lblLink = new THyperLink(Bevel1);
    lblLink->setObjectName(QStringLiteral("lblLink"));
    auto *texts = new QVBoxLayout(Bevel1);
    texts->addWidget(lblHeader);
    texts->addWidget(lblNotify);
    texts->addWidget(lblLink);

    chkNotShow = new QCheckBox(QStringLiteral("Do not remind me again"), this);
    chkNotShow->setObjectName(QStringLiteral("chkNotShow"));
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setDefault(true);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(chkNotShow);
    bottom->addStretch();
    bottom->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Bevel1);
    layout->addLayout(bottom);
    resize(460, 163);

    // The value is written on every toggle, "-1" when checked and "0" when cleared, so unticking
    // before Close undoes the choice.
    connect(chkNotShow, &QCheckBox::toggled, this, [](bool checked) {
        WriteRegString(QString::fromLatin1(kQuorvaneKey), QStringLiteral("NotNotifyUpdate"),
                       checked ? QStringLiteral("-1") : QStringLiteral("0"));
    });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

void TNotifyUpdateDlg::SetLink(const QString &url)
{
    lblLink->setText(url);
    lblLink->URL = url;
}

// LatestVersion must already be set; Run's callback copies it from the check before calling this.
void TNotifyUpdateDlg::ShowUpdateAvailable()
{
    lblHeader->setText(QStringLiteral("Updates are available for Quorvane, version ") + LatestVersion);
    lblNotify->setText(QStringLiteral("Please download and install latest version from "));
    SetLink(TUpdateCheck::ProductPageUrl().toString());
    exec();
}

void TNotifyUpdateDlg::ShowNoUpdate()
{
    lblHeader->setText(QStringLiteral("This is the latest version (") + CurrentVersion + QStringLiteral(") of ")
                       + QStringLiteral("Quorvane"));
    lblNotify->setText(QStringLiteral("You can see update news on this page: "));
    SetLink(TUpdateCheck::UpdateNewsUrl().toString());
    exec();
}

QPointer<TUpdateCheck> TNotifyUpdateDlg::Run(bool onDemand)
{
    auto *check = new TUpdateCheck;
    const QString caption = onDemand ? QStringLiteral("Check Update") : QStringLiteral("Upgrade Notify");
    // The lambda holds only the caption, by value, so the callbacks stay valid after Run returns.
    // Each call builds its own dialog on the stack, and exec blocks inside the check's callback
    // until the user closes it.
    auto show = [caption](TUpdateCheck &c, void (TNotifyUpdateDlg::*notice)()) {
        TNotifyUpdateDlg dialog;
        dialog.setWindowTitle(caption);
        dialog.CurrentVersion = c.CurrentVersion;
        dialog.LatestVersion = c.LatestVersion;
        (dialog.*notice)();
    };
    check->ShowUpdateAvailable = [show](TUpdateCheck &c) { show(c, &TNotifyUpdateDlg::ShowUpdateAvailable); };
    check->ShowNoUpdate = [show](TUpdateCheck &c) { show(c, &TNotifyUpdateDlg::ShowNoUpdate); };
    // The guarded pointer becomes null if the check object is destroyed. Run keeps no other
    // reference to it.
    QPointer<TUpdateCheck> running(check);
    check->Start(onDemand ? TUpdateCheck::TMode::OnDemand : TUpdateCheck::TMode::StartUp);
    return running;
}

QPointer<TUpdateCheck> TNotifyUpdateDlg::NotifyUpdate()
{
    return Run(false);
}

QPointer<TUpdateCheck> TNotifyUpdateDlg::CheckUpdate()
{
    return Run(true);
}

void InstallNotifyUpdate()
{
    // The handler drops the pointer that NotifyUpdate returns, so whoever fires the start-up check
    // does not track it.
    SetNotifyUpdateHandler([] { TNotifyUpdateDlg::NotifyUpdate(); });
}
