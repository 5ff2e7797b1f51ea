/*
 * Provides the Save Session dialog and installs the dialogs the session and batch-file code call.
 * Execute copies a TSessionSaveRequest's description, file name, filter and extension into the
 * controls, runs the dialog, and on OK writes the checked name and the MakeBatch flag back into
 * the request. OK and the batch button both run CheckSessionFile, which lets TSessionSaver adjust
 * and check the name. InstallTaskDialogs hands TSessionManager a yes/no confirmation and this
 * dialog, and hands TLogonBatchFileCreator the batch file dialog; each dialog is created on the
 * stack for each call.
 */
#include "ui/taskforms/USessionSaveDlg.h"

#include "gui/UCommandGuard.h"
#include "gui/UFormControls.h"
#include "gui/UPromptService.h"
#include "lob/ULogonBatchFileCreator.h"
#include "lob/USessionManager.h"
#include "ui/taskforms/ULogonBatchFileCreateDlg.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TSessionSaveDlg::TSessionSaveDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SessionSaveDlg"));
    setWindowTitle(QStringLiteral("Save Session"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xFF, 0xFB, 0xF0));
    setPalette(pal);

    lblSessionDesc = new QLabel(this);
    lblSessionDesc->setObjectName(QStringLiteral("lblSessionDesc"));
    lblSessionDesc->setWordWrap(true);
    lblSessionDesc->setMinimumHeight(57);
    lblSessionDesc->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblSessionFile = new QLabel(QStringLiteral("Session File"), this);
    lblSessionFile->setObjectName(QStringLiteral("lblSessionFile"));
    edtSessionFileBox = new TBrowseEdit(QStringLiteral("edtSessionFile"), this);
    edtSessionFile = edtSessionFileBox->Edit();
    lblSessionFile->setBuddy(edtSessionFile);
    edtSessionFile->setAccessibleName(lblSessionFile->text()); // the label is no sibling of the edit
    btnSave = new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton), QStringLiteral("OK"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setDefault(true);
    btnBatch = new QPushButton(QStringLiteral("Save && Make Batch File"), this);
    btnBatch->setObjectName(QStringLiteral("btnBatch"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(lblSessionFile);
    fileRow->addWidget(edtSessionFileBox, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnBatch);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblSessionDesc);
    layout->addLayout(fileRow);
    layout->addStretch(1);
    layout->addLayout(buttons);
    resize(463, 159);

    GuardedConnect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    GuardedConnect(btnBatch, &QPushButton::clicked, this, [this] { btnBatchClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        Result = false;
        reject();
    });
    GuardedConnect(edtSessionFileBox, &TBrowseEdit::browse, this, [this] { browse(); });
}

bool TSessionSaveDlg::Execute(TSessionSaveRequest &request)
{
    lblSessionDesc->setText(request.Description);
    edtSessionFile->setText(QDir::toNativeSeparators(request.FileName));
    m_filter = request.Filter;
    m_defaultExt = request.DefaultExt;
    exec();
    if (Result) {
        // The request changes only when Result is true; Cancel leaves FileName and MakeBatch as
        // the caller set them.
        request.FileName = QDir::fromNativeSeparators(edtSessionFile->text());
        request.MakeBatch = MakeBatch;
    }
    return Result;
}

bool TSessionSaveDlg::CheckSessionFile()
{
    // TSessionSaver::CheckSessionFile may rewrite name; the rewritten name goes back to the edit
    // even when a message follows.
    QString name = QDir::fromNativeSeparators(edtSessionFile->text());
    const QString message = TSessionSaver::CheckSessionFile(name, m_defaultExt);
    if (!name.isEmpty())
        edtSessionFile->setText(QDir::toNativeSeparators(name));
    // An empty message means the name passed the check.
    if (message.isEmpty())
        return true;
    Prompt()->Message(this, TPromptKind::Information, QStringLiteral("Quorvane"), message);
    // Focus goes back to the edit for a correction, and the dialog stays open.
    edtSessionFile->setFocus();
    return false;
}

void TSessionSaveDlg::btnSaveClick()
{
    if (!CheckSessionFile())
        return;
    Result = true;
    accept();
}

void TSessionSaveDlg::btnBatchClick()
{
    if (!CheckSessionFile())
        return;
    // Runs the same check as OK, then sets MakeBatch, which Execute copies into the request.
    MakeBatch = true;
    Result = true;
    accept();
}

void TSessionSaveDlg::browse()
{
    // Uses the filter and default extension that Execute stored from the request.
    const QString file =
        Prompt()->SaveFile(this, QStringLiteral("Save Session"), edtSessionFile->text(), m_filter, m_defaultExt);
    if (!file.isEmpty())
        edtSessionFile->setText(QDir::toNativeSeparators(file));
}

void InstallTaskDialogs()
{
    TSessionManager::SetSaveDialogs(
        [](const QString &text) {
            // Yes is the default button; only Yes returns true, and any other answer counts as no.
            return Prompt()->Question(nullptr, QStringLiteral("Confirm"), text, QMessageBox::Yes | QMessageBox::No,
                                      QMessageBox::Yes)
                == QMessageBox::Yes;
        },
        [](TSessionSaveRequest &request) {
            // A fresh dialog for each request, with no parent, destroyed when the lambda returns.
            TSessionSaveDlg dialog;
            return dialog.Execute(request);
        });
    TLogonBatchFileCreator::SetDialog([](TLogonBatchFileCreator &creator, const QString &sessionFile) {
        TLogonBatchFileCreateDlg dialog;
        dialog.SetOptions(creator.SourceLogonOption, creator.TargetLogonOption);
        dialog.SetParamName(creator.ParamName);
        // An empty session file leaves the dialog's own session field as it is.
        if (!sessionFile.isEmpty())
            dialog.SetSessionFile(sessionFile);
        // Execute shows the logons set above before the dialog opens.
        return dialog.Execute();
    });
}
