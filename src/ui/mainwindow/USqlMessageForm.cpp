/*
 * Builds a dialog with a message above a read-only, highlighted, fixed-font copy of SQL text, and
 * a single Close button that accepts it. Callers fill it through SetSql and SetMessage before
 * showing it, and showEvent recentres it on the main window each time it appears.
 */
#include "ui/mainwindow/USqlMessageForm.h"

#include "gui/USqlHighlighter.h"
#include "ui/mainwindow/UMainForm.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TSqlMessageForm::TSqlMessageForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SqlMessageForm"));
    setWindowTitle(QStringLiteral("Sql Message"));
    txtMessage = new QLabel(this);
    txtMessage->setObjectName(QStringLiteral("txtMessage"));
    txtMessage->setWordWrap(true);
    txtMessage->setTextFormat(Qt::PlainText);
    txtMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    txtMessage->setMinimumHeight(60);
    txtMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    edtSql = new QPlainTextEdit(this);
    edtSql->setObjectName(QStringLiteral("edtSql"));
    edtSql->setAccessibleName(QStringLiteral("SQL"));
    edtSql->setReadOnly(true);
    edtSql->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The highlighter is parented to the edit's document, so it lives and goes with the edit and
    // no pointer to it is kept.
    new TSqlHighlighter(edtSql->document());
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setDefault(true);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(txtMessage);
    layout->addWidget(edtSql, 1);
    layout->addLayout(buttons);
    resize(511, 331);
}

void TSqlMessageForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centred on the main window, not on the dialog that opened it.
    QWidget *main = MainForm;
    // When the global main-window pointer is null, the top-level widgets are searched for a
    // visible TMainForm; if there are several, the last one found wins.
    if (!main)
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TMainForm *>(w) && w->isVisible())
                main = w;
    // With no visible main window, the dialog keeps the position Qt gave it.
    if (!main || !main->isVisible())
        return;
    // Only the frame's position changes: its centre is set to the main window's frame centre, and
    // the top-left corner is taken back for move, so the size stays as it is.
    QRect frame = frameGeometry();
    frame.moveCenter(main->frameGeometry().center());
    move(frame.topLeft());
}

void TSqlMessageForm::SetSql(const QString &sql)
{
    edtSql->setPlainText(sql);
}

void TSqlMessageForm::SetMessage(const QString &text, bool isError)
{
    txtMessage->setText(text);
    QPalette p = txtMessage->palette();
    // Error text is pure red and anything else is black; the colour goes on WindowText, the role a
    // QLabel paints its text with.
    p.setColor(QPalette::WindowText, isError ? QColor(255, 0, 0) : QColor(0, 0, 0));
    txtMessage->setPalette(p);
}
