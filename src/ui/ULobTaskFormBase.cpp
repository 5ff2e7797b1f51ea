/*
 * Shared base of the LOB task dialogs: a Stop button, progress and log tabs bound to a progress
 * outputer, a guard that allows one run at a time, and close handling that waits for a running
 * task. RunGuarded keeps m_running set and Stop enabled for the length of a run. reject during a
 * run asks the subclass to stop and puts the close off until the run has unwound. AddRow,
 * SetGroupIndex and Refuse help the subclasses build and check their forms.
 */
#include "ui/ULobTaskFormBase.h"

#include "platform/gui/UCommandGuard.h"
#include "platform/gui/UFormControls.h"
#include "platform/gui/UPromptService.h"
#include "ui/UProgressConvertOutputer.h"

#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

TLobTaskFormBase::TLobTaskFormBase(QWidget *parent)
    : QDialog(parent), m_outputer(std::make_unique<TProgressConvertOutputer>())
{
    btnStop = new QPushButton(QStringLiteral("Stop"), this);
    btnStop->setObjectName(QStringLiteral("btnStop"));
    btnStop->setEnabled(false);
    // Stop acts only while a run is on, and StopRun is how the subclass ends it.
    GuardedConnect(btnStop, &QPushButton::clicked, this, [this] {
        if (m_running)
            StopRun();
    });
}

TLobTaskFormBase::~TLobTaskFormBase() = default;

QWidget *TLobTaskFormBase::CreateProgressArea(const QString &logCaption)
{
    pgcOutput = new QTabWidget(this);
    pgcOutput->setObjectName(QStringLiteral("pgcOutput"));
    // The tab pages get no parent here; addTab reparents them into the tab widget.
    tsProgress = new QWidget;
    tsProgress->setObjectName(QStringLiteral("tsProgress"));
    lblNotify = new QLabel(tsProgress);
    lblNotify->setObjectName(QStringLiteral("lblNotify"));
    pbSave = new QProgressBar(tsProgress);
    pbSave->setObjectName(QStringLiteral("pbSave"));
    pbSave->setTextVisible(false);
    pbSave->setAccessibleName(QStringLiteral("Progress"));
    lblPercent = new QLabel(tsProgress);
    lblPercent->setObjectName(QStringLiteral("lblPercent"));
    lblMessage = new QLabel(tsProgress);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setAlignment(Qt::AlignCenter);
    auto *below = new QHBoxLayout;
    below->addWidget(lblPercent);
    below->addWidget(lblMessage, 1);
    auto *progress = new QVBoxLayout(tsProgress);
    progress->addWidget(lblNotify);
    progress->addWidget(pbSave);
    progress->addLayout(below);
    progress->addStretch(1);
    pgcOutput->addTab(tsProgress, QStringLiteral("Progress"));

    tsOutput = new QWidget;
    tsOutput->setObjectName(QStringLiteral("tsOutput"));
    memOutput = new QPlainTextEdit(tsOutput);
    memOutput->setObjectName(QStringLiteral("memOutput"));
    memOutput->setReadOnly(true);
    memOutput->setAccessibleName(logCaption);
    auto *log = new QVBoxLayout(tsOutput);
    log->setContentsMargins(0, 0, 0, 0);
    log->addWidget(memOutput);
    pgcOutput->addTab(tsOutput, logCaption);
    pgcOutput->setMinimumHeight(107);

    // The outputer writes progress, messages and the log into these controls, so task output
    // reaches them only after this call.
    m_outputer->BindControls(pbSave, lblMessage, lblNotify, lblPercent, memOutput);
    return pgcOutput;
}

void TLobTaskFormBase::RunGuarded(const std::function<void()> &run)
{
    // A second run while one is going is ignored, not queued.
    if (m_running)
        return;
    m_running = true;
    btnStop->setEnabled(true);
    // The TEnd guard resets the state whether run returns or throws, so an exception cannot leave
    // Stop enabled and the form marked as running.
    struct TEnd {
        TLobTaskFormBase *form;
        ~TEnd()
        {
            form->m_running = false;
            form->btnStop->setEnabled(false);
            if (form->m_closeAfterRun) {
                form->m_closeAfterRun = false;
                // The close is posted to the event loop instead of called here. reject then runs
                // again after the run's stack has unwound and, with m_running now false, goes
                // through CloseQuery.
                QTimer::singleShot(0, form, [f = form] { f->reject(); });
            }
        }
    } end{this};
    run();
}

void TLobTaskFormBase::reject()
{
    // A close during a run only asks for a stop and remembers the close, and RunGuarded's guard
    // finishes it.
    if (m_running) {
        m_closeAfterRun = true;
        StopRun();
        return;
    }
    bool close = false;
    // If CloseQuery throws, close stays false and the dialog stays open.
    Guard([&] { close = CloseQuery(); });
    if (close)
        QDialog::reject();
}

QLabel *TLobTaskFormBase::AddRow(QGridLayout *grid, int row, const QString &labelName, const QString &caption,
                                 QWidget *field, QWidget *buddy)
{
    auto *label = new QLabel(caption);
    label->setObjectName(labelName);
    // The label gives focus to buddy when one is passed, such as a control inside a wrapper, and
    // otherwise to the field itself.
    label->setBuddy(buddy ? buddy : field);
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 1);
    return label;
}

void TLobTaskFormBase::SetGroupIndex(TRadioGroup *group, int index)
{
    const int last = group->Items().size() - 1;
    // Clamps to the group's items. With 3 items, 5 gives 2, -4 gives -1 (no selection) and 1 stays
    // 1. With no items last is -1, so every index gives -1.
    group->SetItemIndex(index > last ? last : index < 0 ? -1 : index);
}

void TLobTaskFormBase::Refuse(const QString &message, QWidget *focus)
{
    // A refusal is an information message, not an error, and focus then moves to the control that
    // needs correcting.
    Prompt()->Message(this, TPromptKind::Information, QStringLiteral("Quorvane"), message);
    if (focus)
        focus->setFocus();
}
