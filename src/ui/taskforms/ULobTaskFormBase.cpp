#include "ui/taskforms/ULobTaskFormBase.h"

#include "gui/UCommandGuard.h"
#include "gui/UFormControls.h"
#include "gui/UPromptService.h"
#include "ui/taskforms/UProgressConvertOutputer.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The counts and times of a run: when the line does not fit, it breaks only
// at the wide gaps between its parts, so "Remaining:" stays with its time.
// The text itself is kept as given.
class TStatusLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QString shown = text();
        for (qsizetype i = 0; i < shown.size(); ++i)
            if (shown.at(i) == u' ' && (i == 0 || shown.at(i - 1) != u' ')
                && (i + 1 == shown.size() || shown.at(i + 1) != u' '))
                shown[i] = QChar::Nbsp;
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(contentsRect(), int(alignment()) | Qt::TextWordWrap, shown);
    }
};
// The progress page. Every new text of a label lays out its parents again
// and repaints all of them, up to the whole form, unless a parent of fixed
// size stops it: so the page holds its panel at a fixed size that follows
// the page, and a change of the display repaints the panel alone.
class TProgressPage : public QWidget {
public:
    QWidget *Panel = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        if (!Panel)
            return;
        Panel->setFixedSize(width(), std::min(height(), Panel->layout()->sizeHint().height()));
        Panel->move(0, 0);
    }
    QSize sizeHint() const override { return Panel ? Panel->layout()->sizeHint() : QWidget::sizeHint(); }
    QSize minimumSizeHint() const override { return sizeHint(); }
};
}

TLobTaskFormBase::TLobTaskFormBase(QWidget *parent)
    : QDialog(parent), m_outputer(std::make_unique<TProgressConvertOutputer>())
{
    btnStop = new QPushButton(QStringLiteral("Stop"), this);
    btnStop->setObjectName(QStringLiteral("btnStop"));
    btnStop->setEnabled(false);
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
    auto *page = new TProgressPage;
    tsProgress = page;
    tsProgress->setObjectName(QStringLiteral("tsProgress"));
    // The display changes up to a hundred times in a run while the run holds
    // the thread: an opaque panel repaints without the page behind it.
    auto *panel = new QWidget(tsProgress);
    page->Panel = panel;
    page->setAutoFillBackground(true); // one colour with the panel
    panel->setObjectName(QStringLiteral("pnlProgress"));
    panel->setAutoFillBackground(true);
    lblNotify = new QLabel(panel);
    lblNotify->setObjectName(QStringLiteral("lblNotify"));
    lblNotify->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    pbSave = new QProgressBar(panel);
    pbSave->setObjectName(QStringLiteral("pbSave"));
    pbSave->setTextVisible(false);
    pbSave->setAccessibleName(QStringLiteral("Progress"));
    lblPercent = new QLabel(panel);
    lblPercent->setObjectName(QStringLiteral("lblPercent"));
    lblPercent->setFixedWidth(lblPercent->fontMetrics().horizontalAdvance(QStringLiteral("100 %")) + 8);
    lblMessage = new TStatusLabel(panel);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setAlignment(Qt::AlignCenter);
    lblMessage->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    lblMessage->setWordWrap(true); // the counts and times may take two lines in a narrow form
    lblMessage->setMinimumHeight(2 * lblMessage->fontMetrics().lineSpacing() + 2);
    auto *below = new QHBoxLayout;
    below->addWidget(lblPercent);
    below->addWidget(lblMessage, 1);
    auto *inPanel = new QVBoxLayout(panel);
    inPanel->addWidget(lblNotify);
    inPanel->addWidget(pbSave);
    inPanel->addLayout(below);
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

    m_outputer->BindControls(pbSave, lblMessage, lblNotify, lblPercent, memOutput);
    return pgcOutput;
}

QWidget *TLobTaskFormBase::LayOutTaskForm(QGridLayout *grid, std::initializer_list<QWidget *> buttons,
                                          const QString &logCaption, bool stretchSettings)
{
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    for (QWidget *button : buttons)
        buttonRow->addWidget(button);
    auto *top = new QWidget;
    auto *topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    auto *settings = new QWidget;
    settings->setLayout(grid);
    grid->setContentsMargins(0, 0, 0, 0);
    topLayout->addWidget(settings);
    topLayout->addStretch(1);
    topLayout->addLayout(buttonRow);
    auto *splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(top);
    splitter->addWidget(CreateProgressArea(logCaption));
    if (stretchSettings)
        splitter->setStretchFactor(0, 1);
    splitter->setChildrenCollapsible(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter);
    return settings;
}

void TLobTaskFormBase::RunGuarded(const std::function<void()> &run)
{
    if (m_running)
        return;
    m_running = true;
    btnStop->setEnabled(true);
    for (QWidget *w : m_locked)
        w->setEnabled(false);
    struct TEnd {
        TLobTaskFormBase *form;
        ~TEnd()
        {
            form->m_running = false;
            form->btnStop->setEnabled(false);
            for (QWidget *w : form->m_locked)
                w->setEnabled(true);
            if (form->m_closeAfterRun) {
                form->m_closeAfterRun = false;
                QTimer::singleShot(0, form, [f = form] { f->reject(); });
            }
        }
    } end{this};
    run();
}

void TLobTaskFormBase::reject()
{
    if (m_running) {
        m_closeAfterRun = true;
        StopRun();
        return;
    }
    bool close = false;
    Guard([&] { close = CloseQuery(); });
    if (close)
        QDialog::reject();
}

QLabel *TLobTaskFormBase::AddRow(QGridLayout *grid, int row, const QString &labelName, const QString &caption,
                                 QWidget *field, QWidget *buddy)
{
    auto *label = new QLabel(caption);
    label->setObjectName(labelName);
    label->setBuddy(buddy ? buddy : field);
    // A screen reader finds the label of a sibling only: an input inside a
    // row widget gets the label's text as its name.
    if (buddy && buddy->parentWidget() != label->parentWidget() && buddy->accessibleName().isEmpty())
        buddy->setAccessibleName(caption.trimmed());
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 1);
    return label;
}

void TLobTaskFormBase::SetGroupIndex(TRadioGroup *group, int index)
{
    const int last = group->Items().size() - 1;
    group->SetItemIndex(index > last ? last : index < 0 ? -1 : index);
}

void TLobTaskFormBase::Refuse(const QString &message, QWidget *focus)
{
    Prompt()->Message(this, TPromptKind::Information, QStringLiteral("Quorvane"), message);
    if (focus)
        focus->setFocus();
}
