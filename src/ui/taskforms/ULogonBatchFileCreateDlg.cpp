/*
 * Builds the "Create Batch File" dialog on top of TBatchFileCreateDlg and runs it. SetOptions
 * stores the source and target logons, and Execute shows them in the labels before running the
 * dialog. OK and Create & Schedule both go through CreateFromControls, which makes the three file
 * names absolute, validates them in the owned TLogonBatchOptions and writes the batch file; OK
 * then reports the file and opens it, while Schedule hands it to the scheduler. Result carries the
 * outcome back to Execute, and Cancel sets it false. The base class's label, edit and Options
 * pointers are set to this dialog's own widgets and options.
 */
#include "ui/taskforms/ULogonBatchFileCreateDlg.h"

#include "db/ULogonOption.h"
#include "gui/UCommandGuard.h"
#include "gui/UFormControls.h"
#include "gui/UPromptService.h"
#include "lob/ULogonBatchOptions.h"
#include "ui/taskforms/UTaskSchedulerForm.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

// Opening the script itself through the desktop may run it (a .bat always
// runs, an executable .sh on some desktops): Windows shows it in Notepad,
// elsewhere the folder that holds it is shown.
std::function<bool(const QString &)> TLogonBatchFileCreateDlg::OpenInEditor = [](const QString &file) {
#ifdef Q_OS_WIN
    // startDetached doesn't wait for the editor; its bool, false when the editor can't start, is
    // what btnOKClick checks.
    return QProcess::startDetached(QStringLiteral("notepad.exe"), {QDir::toNativeSeparators(file)});
#else
    // The URL is the folder that holds the script, not the script itself; the bool tells whether
    // the desktop accepted the URL.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file).absolutePath()));
#endif
};

namespace {
// The label has no parent yet; adding it to a layout of the dialog reparents it.
QLabel *newLabel(const QString &name, const QString &text = QString())
{
    auto *label = new QLabel(text);
    label->setObjectName(name);
    return label;
}
#ifdef Q_OS_WIN
// The filter uses the same "description|pattern" form as the other filters passed to the prompt,
// and the extension goes with it to the save prompt.
const QString kBatchFilter = QStringLiteral("Batch files (*.bat)|*.bat");
const QString kBatchExt = QStringLiteral("bat");
#else
const QString kBatchFilter = QStringLiteral("Shell scripts (*.sh)|*.sh");
const QString kBatchExt = QStringLiteral("sh");
#endif
}

TLogonBatchFileCreateDlg::TLogonBatchFileCreateDlg(QWidget *parent)
    : TBatchFileCreateDlg(parent), m_options(std::make_unique<TLogonBatchOptions>())
{
    setObjectName(QStringLiteral("LogonBatchFileCreateDlg"));
    setWindowTitle(QStringLiteral("Create Batch File"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xFF, 0xFB, 0xF0));
    setPalette(pal);

    lblSourceDBType = newLabel(QStringLiteral("lblSourceDBType"));
    lblSourceDBOptionString = newLabel(QStringLiteral("lblSourceDBOptionString"));
    lblDestDBType = newLabel(QStringLiteral("lblDestDBType"));
    lblDestDBOptionString = newLabel(QStringLiteral("lblDestDBOptionString"));
    // Only the two option-string labels wrap, align to the top and can be selected with the mouse;
    // the type labels stay on one line.
    for (QLabel *l : {lblSourceDBOptionString, lblDestDBOptionString}) {
        l->setWordWrap(true);
        l->setMinimumHeight(50);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    auto *frame = new QFrame;
    frame->setFrameShape(QFrame::StyledPanel);
    auto *grid = new QGridLayout(frame);
    auto *pnlSourceDB = new QWidget;
    pnlSourceDB->setObjectName(QStringLiteral("pnlSourceDB"));
    auto *src = new QVBoxLayout(pnlSourceDB);
    src->setContentsMargins(0, 0, 0, 0);
    src->addWidget(lblSourceDBType);
    src->addWidget(lblSourceDBOptionString);
    auto *pnlDestDB = new QWidget;
    pnlDestDB->setObjectName(QStringLiteral("pnlDestDB"));
    auto *dst = new QVBoxLayout(pnlDestDB);
    dst->setContentsMargins(0, 0, 0, 0);
    dst->addWidget(lblDestDBType);
    dst->addWidget(lblDestDBOptionString);
    grid->addWidget(pnlSourceDB, 0, 0, 1, 2);
    grid->addWidget(pnlDestDB, 1, 0, 1, 2);

    struct Row {
        QLabel *&label;
        QLineEdit *&edit;
        const char *labelName, *caption, *editName;
    };
    // Each TBrowseEdit supplies the line edit the dialog reads and writes through Edit(), and a
    // browse signal that is connected below.
    auto *sessionBox = new TBrowseEdit(QStringLiteral("edtSessionFile"));
    auto *logBox = new TBrowseEdit(QStringLiteral("edtLogFile"));
    auto *batchBox = new TBrowseEdit(QStringLiteral("edtBatchFile"));
    edtSessionFile = sessionBox->Edit();
    edtLogFile = logBox->Edit();
    edtBatchFile = batchBox->Edit();
    lblSessionFile = newLabel(QStringLiteral("lblSessionFile"), QStringLiteral("Session File"));
    lblLogFile = newLabel(QStringLiteral("lblLogFile"), QStringLiteral("Log File"));
    lblBatchFile = newLabel(QStringLiteral("lblBatchFile"), QStringLiteral("Batch File"));
    // Rows 0 and 1 hold the source and target logon panels, so the file rows start at row 2.
    int row = 2;
    for (auto [label, box] : {std::pair{lblSessionFile, sessionBox}, {lblLogFile, logBox}, {lblBatchFile, batchBox}}) {
        label->setBuddy(box->Edit());
        box->Edit()->setAccessibleName(label->text()); // the label is no sibling of the edit
        grid->addWidget(label, row, 0);
        grid->addWidget(box, row, 1);
        ++row;
    }
    // Column 1, which holds the browse edits, takes all the extra width.
    grid->setColumnStretch(1, 1);

    btnOK = new QPushButton(QStringLiteral("OK"));
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnScheduleTask = new QPushButton(QStringLiteral("Create && Schedule Task"));
    btnScheduleTask->setObjectName(QStringLiteral("btnScheduleTask"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnScheduleTask);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(frame, 1);
    layout->addLayout(buttons);
    resize(460, 367);

    // Points the base class's members at this dialog's widgets and options; m_options keeps
    // ownership, and Options only refers to it.
    SessionLabel = lblSessionFile;
    SessionFileEdit = edtSessionFile;
    LogFileEdit = edtLogFile;
    BatchFileEdit = edtBatchFile;
    Options = m_options.get();

    GuardedConnect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    GuardedConnect(btnScheduleTask, &QPushButton::clicked, this, [this] { btnScheduleTaskClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        // Result is set false before reject, so Execute returns false on Cancel.
        Result = false;
        reject();
    });
    GuardedConnect(sessionBox, &TBrowseEdit::browse, this, [this] {
        // A cancelled choice keeps the log and batch names as typed.
        if (browse(edtSessionFile, false, QStringLiteral("Task File"),
                   QStringLiteral("Task files (*.ilt;*.elt)|*.ilt;*.elt"), QString()))
            DeriveFileNames();
    });
    // The log and batch names use save prompts (save is true), while the task file uses an open
    // prompt.
    GuardedConnect(logBox, &TBrowseEdit::browse, this, [this] {
        browse(edtLogFile, true, QStringLiteral("Log File"), QStringLiteral("Log files (*.log)|*.log"),
               QStringLiteral("log"));
    });
    GuardedConnect(batchBox, &TBrowseEdit::browse, this,
                   [this] { browse(edtBatchFile, true, QStringLiteral("Batch File"), kBatchFilter, kBatchExt); });
}

TLogonBatchFileCreateDlg::~TLogonBatchFileCreateDlg() = default;

void TLogonBatchFileCreateDlg::SetOptions(TLogonOption *source, TLogonOption *target)
{
    // Either logon may be null; ShowLogons then leaves that side's type label as it was and clears
    // its parameter label.
    m_options->SourceLogonOption = source;
    m_options->TargetLogonOption = target;
}

void TLogonBatchFileCreateDlg::ShowLogons()
{
    auto show = [](TLogonOption *option, QLabel *type, QLabel *params, const QString &role) {
        // A null option or an empty type name leaves the type label unchanged. Example: type "X"
        // with role " (Target DB)" shows "X (Target DB)".
        if (option && !option->GetTypeName().isEmpty())
            type->setText(option->GetTypeName() + role);
        // The parameter label is always set: the masked parameter text, or empty for a null
        // option.
        params->setText(option ? TLogonBatchOptions::MaskPassword(option->GetParamsText()) : QString());
    };
    show(m_options->SourceLogonOption, lblSourceDBType, lblSourceDBOptionString, QStringLiteral(" (Source DB)"));
    show(m_options->TargetLogonOption, lblDestDBType, lblDestDBOptionString, QStringLiteral(" (Target DB)"));
}

bool TLogonBatchFileCreateDlg::Execute()
{
    ShowLogons();
    // exec blocks until a button handler accepts or rejects; the caller gets Result, not exec's
    // return code.
    exec();
    return Result;
}

bool TLogonBatchFileCreateDlg::CreateFromControls()
{
    // The script and the scheduled job start in some other folder (cron: the home
    // folder), so every name in them is absolute, taken from the folder we run in.
    const auto absolute = [](const QLineEdit *edit) {
        // Example: on Windows, "out\run.bat" with the program in C:\work becomes
        // C:/work/out/run.bat; an empty name stays empty and is left for Validate to judge.
        const QString name = QDir::fromNativeSeparators(edit->text());
        return name.isEmpty() ? name : QFileInfo(name).absoluteFilePath();
    };
    m_options->SessionFile = absolute(edtSessionFile);
    m_options->LogFile = absolute(edtLogFile);
    m_options->BatchFile = absolute(edtBatchFile);
    // Validate fills ErrorText when it fails; nothing is written, and the dialog stays open for a
    // correction.
    if (!m_options->Validate()) {
        Prompt()->Message(this, TPromptKind::Information, QStringLiteral("Quorvane"), m_options->ErrorText);
        return false;
    }
    m_options->CreateBatchFile();
    return true;
}

void TLogonBatchFileCreateDlg::btnOKClick()
{
    if (!CreateFromControls())
        return;
    // Native separators are used only in the message; OpenInEditor gets the stored name.
    const QString batch = QDir::toNativeSeparators(m_options->BatchFile);
    Prompt()->Message(this, TPromptKind::Information, QStringLiteral("Quorvane"),
                      QStringLiteral("File ") + batch + QStringLiteral(" Created."));
    Result = true;
    // accept closes the dialog before the file is opened, so a failed open throws only after
    // Result is already true.
    accept();
    // When OpenInEditor is empty, as a test may set it, opening is skipped.
    if (OpenInEditor && !OpenInEditor(m_options->BatchFile))
        throw Exception(QStringLiteral("Can not open ") + batch);
}

void TLogonBatchFileCreateDlg::btnScheduleTaskClick()
{
    if (!CreateFromControls())
        return;
    // The scheduler gets the absolute batch name that CreateFromControls stored, before the dialog
    // closes.
    ScheduleBatchFile(this, m_options->BatchFile);
    Result = true;
    accept();
}

bool TLogonBatchFileCreateDlg::browse(QLineEdit *edit, bool save, const QString &title, const QString &filter,
                                      const QString &ext)
{
    // The prompt starts from the edit's current text; a cancelled prompt returns an empty string,
    // which leaves the edit alone and gives false.
    const QString file = save ? Prompt()->SaveFile(this, title, edit->text(), filter, ext)
                              : Prompt()->OpenFile(this, title, edit->text(), filter, ext);
    if (file.isEmpty())
        return false;
    edit->setText(QDir::toNativeSeparators(file));
    return true;
}
