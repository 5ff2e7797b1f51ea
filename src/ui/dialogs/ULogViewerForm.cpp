/*
 * Builds a read-only, unwrapped text pane that fills the whole dialog. LoadLog replaces its text
 * with the current debug log and then scrolls to the bottom, where the newest lines are.
 */
#include "ui/dialogs/ULogViewerForm.h"

#include "shell/UDebugHelper.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

TLogViewerForm::TLogViewerForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LogViewerForm"));
    setWindowTitle(QStringLiteral("Log"));
    resize(584, 362);
    memLog = new QPlainTextEdit(this);
    memLog->setObjectName(QStringLiteral("memLog"));
    memLog->setAccessibleName(QStringLiteral("Log"));
    memLog->setReadOnly(true);
    memLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    memLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(memLog);
}

void TLogViewerForm::LoadLog()
{
    memLog->setPlainText(TDebugHelper::GetDebugLogText());
    // This runs after setPlainText, so the maximum read here belongs to the new text and the view
    // lands on its last line.
    memLog->verticalScrollBar()->setValue(memLog->verticalScrollBar()->maximum());
}
