/*
 * Builds and runs the modal dialog that asks for the DB2 CLI driver folder. Execute fills the edit
 * with the stored folder, runs the dialog and returns Saved. OK refuses a blank folder, then hands
 * the text to ConfigureCLIDriverFolder and accepts; Cancel clears Saved and rejects. The browse
 * and OK handlers go through GuardedConnect, so anything they raise goes to the command guard
 * rather than out of the event loop.
 */
#include "ui/logon/UConfigCliDlg.h"

#include "db/adapters/db2/UDB2Util.h"
#include "gui/UCommandGuard.h"
#include "gui/UPromptService.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TConfigCliDlg::TConfigCliDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ConfigCliDlg"));
    setWindowTitle(QStringLiteral("Configure DB2 CLI Driver"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    // Without automatic background filling, the Window colour set in the palette below would not
    // be painted.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xFF, 0xFB, 0xF0));
    setPalette(pal);

    auto *label = new QLabel(QStringLiteral("DB2 CLI Driver Folder"), this);
    edtFolder = new QLineEdit(this);
    edtFolder->setObjectName(QStringLiteral("edtFolder"));
    // Ties the label to the edit, so focus and accessibility tools treat them as one field.
    label->setBuddy(edtFolder);
    btnBrowse = new QToolButton(this);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    btnBrowse->setText(QStringLiteral("..."));
    GuardedConnect(btnBrowse, &QToolButton::clicked, this, [this] { browse(); });

    lblConfigCLI = new QLabel(QStringLiteral("Download DB2 CLI Driver"), this);
    lblConfigCLI->setObjectName(QStringLiteral("lblConfigCLI"));
    lblConfigCLI->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
    lblConfigCLI->setCursor(Qt::PointingHandCursor);

    btnSave = new QPushButton(QStringLiteral("OK"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    // As the default button, OK runs btnSaveClick when Enter is pressed in the folder edit.
    btnSave->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    GuardedConnect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &TConfigCliDlg::btnCancelClick);

    auto *folderRow = new QHBoxLayout;
    // Stretch factor 1 gives the edit all spare width; the browse button keeps its natural size.
    folderRow->addWidget(edtFolder, 1);
    folderRow->addWidget(btnBrowse);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(lblConfigCLI);
    buttons->addStretch(1);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addLayout(folderRow);
    // Keeps the button row at the bottom when the dialog grows.
    layout->addStretch(1);
    layout->addLayout(buttons);
    resize(463, 114);
}

bool TConfigCliDlg::Execute()
{
    // Reloaded on each call, so text typed in an earlier cancelled run is dropped.
    edtFolder->setText(LoadCLIDriverFolder());
    exec();
    // The result comes from Saved, which only the two button handlers change, not from the code
    // exec returns.
    return Saved;
}

bool TConfigCliDlg::ValidateFolder()
{
    // A folder made only of spaces counts as blank.
    if (edtFolder->text().trimmed().isEmpty()) {
        Prompt()->Message(this, TPromptKind::Information, QStringLiteral("Quorvane"), CLIDriverFolderMissingMessage());
        edtFolder->setFocus();
        return false;
    }
    return true;
}

void TConfigCliDlg::btnSaveClick()
{
    if (!ValidateFolder())
        return;
    // A path or setting that cannot be written raises: the command guard shows
    // it and the dialog stays open, so the user can retry or cancel.
    ConfigureCLIDriverFolder(edtFolder->text());
    // Set only after the configuration call returns, so a failure there never reports success.
    Saved = true;
    accept();
}

void TConfigCliDlg::btnCancelClick()
{
    Saved = false;
    reject();
}

void TConfigCliDlg::browse()
{
    // The picker starts at the typed folder; an empty answer leaves the edit unchanged.
    const QString folder = Prompt()->Folder(this, QStringLiteral("DB2 CLI Driver Folder"), edtFolder->text().trimmed());
    if (!folder.isEmpty())
        edtFolder->setText(QDir::toNativeSeparators(folder));
}
