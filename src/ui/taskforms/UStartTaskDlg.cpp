/*
 * Builds the start-up dialog whose links either just close it or call a command on
 * IStartTaskCommands and then close it. Two recent-task menus are filled from the import and
 * export most-recently-used lists, and each entry opens its file through the same command
 * interface. The "Do not show on start" box writes TAppSettings::ShowLaunch and saves the settings
 * on each click, whichever way the dialog later closes. The commands pointer must stay valid while
 * the dialog is open, since every link calls through it.
 */
#include "ui/taskforms/UStartTaskDlg.h"

#include "gui/UCommandGuard.h"
#include "lob/ULobExportSession.h"
#include "lob/ULobImportSession.h"
#include "platform/UMruList.h"
#include "ui/dialogs/UAppSettings.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TStartTaskDlg::TStartTaskDlg(IStartTaskCommands *commands, QWidget *parent) : QDialog(parent), m_commands(commands)
{
    setObjectName(QStringLiteral("StartTaskDlg"));
    setWindowTitle(QStringLiteral("Start a task - Quorvane"));
    // Without auto-fill, the Window colour set below is not painted behind the dialog.
    setAutoFillBackground(true);
    QPalette cream = palette();
    cream.setColor(QPalette::Window, QColor(255, 251, 240));
    setPalette(cream);

    const auto heading = [this](const QString &text) {
        auto *label = new QLabel(text, this);
        QFont font = label->font();
        font.setBold(true);
        font.setPointSize(12);
        label->setFont(font);
        return label;
    };
    // Each link label calls its handler through link(); the two load links share their handlers
    // with the arrow buttons made below.
    alblEditLob =
        link(QStringLiteral("alblEditLob"), QStringLiteral("View/Edit LOB data"), &TStartTaskDlg::alblEditLobClick);
    alblNewImportLob = link(QStringLiteral("alblNewImportLob"), QStringLiteral("Import LOB From Files"),
                            &TStartTaskDlg::alblNewImportLobClick);
    alblNewExportLob = link(QStringLiteral("alblNewExportLob"), QStringLiteral("Export LOB To Files"),
                            &TStartTaskDlg::alblNewExportLobClick);
    alblLoadImportTask = link(QStringLiteral("alblLoadImportTask"), QStringLiteral("Import LOB From Files"),
                              &TStartTaskDlg::alblLoadImportTaskClick);
    alblLoadExportTask = link(QStringLiteral("alblLoadExportTask"), QStringLiteral("Export LOB To Files"),
                              &TStartTaskDlg::alblLoadExportTaskClick);

    pmImportTasks = new QMenu(this);
    pmImportTasks->setObjectName(QStringLiteral("pmImportTasks"));
    pmExportTasks = new QMenu(this);
    pmExportTasks->setObjectName(QStringLiteral("pmExportTasks"));
    // With MenuButtonPopup, the main part of the button runs the same load command as the link
    // beside it, while its arrow part drops down the recent-task menu.
    const auto arrow = [this](const QString &name, QMenu *menu, const QString &accessible,
                              void (TStartTaskDlg::*handler)()) {
        auto *button = new QToolButton(this);
        button->setObjectName(name);
        button->setText(QStringLiteral("..."));
        button->setAccessibleName(accessible);
        button->setMenu(menu);
        button->setPopupMode(QToolButton::MenuButtonPopup);
        GuardedConnect(button, &QToolButton::clicked, this, [this, handler] { (this->*handler)(); });
        return button;
    };
    btnImportTasks = arrow(QStringLiteral("btnImportTasks"), pmImportTasks, QStringLiteral("Recent import tasks"),
                           &TStartTaskDlg::alblLoadImportTaskClick);
    btnExportTasks = arrow(QStringLiteral("btnExportTasks"), pmExportTasks, QStringLiteral("Recent export tasks"),
                           &TStartTaskDlg::alblLoadExportTaskClick);

    chkNotShow = new QCheckBox(QStringLiteral("Do not show on start"), this);
    chkNotShow->setObjectName(QStringLiteral("chkNotShow"));
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setDefault(true);

    auto *bevel = new QFrame(this);
    bevel->setFrameShape(QFrame::StyledPanel);
    auto *grid = new QGridLayout(bevel);
    // Column 0 is an empty 16-pixel indent, so the links in column 1 sit under headings that span
    // columns 0 to 2; row 4 is a 12-pixel gap, and the stretch on row 8 keeps all rows at the top.
    grid->setColumnMinimumWidth(0, 16);
    grid->addWidget(heading(QStringLiteral("Start New Task")), 0, 0, 1, 3);
    grid->addWidget(alblEditLob, 1, 1);
    grid->addWidget(alblNewImportLob, 2, 1);
    grid->addWidget(alblNewExportLob, 3, 1);
    grid->setRowMinimumHeight(4, 12);
    grid->addWidget(heading(QStringLiteral("Load Saved Task")), 5, 0, 1, 3);
    grid->addWidget(alblLoadImportTask, 6, 1);
    grid->addWidget(btnImportTasks, 6, 2);
    grid->addWidget(alblLoadExportTask, 7, 1);
    grid->addWidget(btnExportTasks, 7, 2);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(8, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(chkNotShow);
    bottom->addStretch();
    bottom->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(bevel);
    layout->addLayout(bottom);
    resize(342, 345);

    // The menus are filled only here, so a task file used while the dialog is open does not show
    // until the dialog is built again.
    fillTasks(pmImportTasks, TLobImportSession::MruSubKey(), true);
    fillTasks(pmExportTasks, TLobExportSession::MruSubKey(), false);
    // The box shows the inverse of ShowLaunch; setChecked does not emit clicked, so this does not
    // save the settings.
    chkNotShow->setChecked(!TAppSettings::ShowLaunch);

    GuardedConnect(chkNotShow, &QCheckBox::clicked, this, [this] { chkNotShowClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

QLabel *TStartTaskDlg::link(const QString &name, const QString &caption, void (TStartTaskDlg::*handler)())
{
    // A link label: the anchor is activated by mouse and by keyboard alike.
    auto *label = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(caption.toHtmlEscaped()), this);
    label->setObjectName(name);
    label->setAccessibleName(caption);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    label->setCursor(Qt::PointingHandCursor);
    QFont font = label->font();
    font.setPointSize(10);
    label->setFont(font);
    GuardedConnect(label, &QLabel::linkActivated, this, [this, handler] { (this->*handler)(); });
    return label;
}

void TStartTaskDlg::fillTasks(QMenu *menu, const QString &subKey, bool import)
{
    TMruList list(subKey);
    list.SetActive(true);
    // Each entry is captured by value, so the action still opens its file after the loop ends; the
    // import flag picks OpenImportTaskFile or OpenExportTaskFile.
    for (const QString &entry : list.Items()) {
        // The caption is the file name as it stands: no accelerator from "&".
        QString caption = entry;
        // replace() changes caption itself and returns it: "a&b.ilt" becomes "a&&b.ilt", which the
        // menu shows as "a&b.ilt", while the item data keeps the unescaped name.
        auto *item = menu->addAction(caption.replace(QLatin1Char('&'), QLatin1String("&&")));
        item->setData(entry);
        GuardedConnect(item, &QAction::triggered, this, [this, entry, import] {
            runThenClose([this, entry, import] {
                if (import)
                    m_commands->OpenImportTaskFile(entry);
                else
                    m_commands->OpenExportTaskFile(entry);
            });
        });
    }
}

void TStartTaskDlg::runThenClose(const std::function<void()> &command)
{
    command();
    accept();
}

void TStartTaskDlg::alblEditLobClick()
{
    // No command runs here: closing the dialog is the whole action of this link.
    accept();
}

void TStartTaskDlg::alblNewImportLobClick()
{
    runThenClose([this] { m_commands->StartImportLob(); });
}

void TStartTaskDlg::alblNewExportLobClick()
{
    runThenClose([this] { m_commands->StartExportLob(); });
}

void TStartTaskDlg::alblLoadImportTaskClick()
{
    runThenClose([this] { m_commands->LoadImportTask(); });
}

void TStartTaskDlg::alblLoadExportTaskClick()
{
    runThenClose([this] { m_commands->LoadExportTask(); });
}

void TStartTaskDlg::chkNotShowClick()
{
    // The setting is saved on every click, so the choice holds even when the dialog is closed by
    // some other means than Close.
    TAppSettings::ShowLaunch = !chkNotShow->isChecked();
    TAppSettings::Save();
}
