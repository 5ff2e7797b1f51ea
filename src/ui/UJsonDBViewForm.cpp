/*
 * Shows a field's bytes as read-only JSON text in a plain editor, with a syntax highlighter
 * attached to the editor's document.
 */
#include "ui/UJsonDBViewForm.h"

#include "platform/gui/UJsonHighlighter.h"
#include "ui/data/UFieldDataLink.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

TJsonDBViewForm::TJsonDBViewForm(QWidget *parent) : TDBViewForm(parent)
{
    setWindowTitle(QStringLiteral("JSON"));
    edtFileContent = new QPlainTextEdit(this);
    edtFileContent->setObjectName(QStringLiteral("edtFileContent"));
    edtFileContent->setAccessibleName(QStringLiteral("JSON"));
    edtFileContent->setReadOnly(true);
    edtFileContent->setLineWrapMode(QPlainTextEdit::NoWrap);
    // A monospaced font with no wrapping keeps indented lines aligned in columns.
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(13);
    edtFileContent->setFont(font);
    new TJsonHighlighter(edtFileContent->document());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edtFileContent);
}

QString TJsonDBViewForm::GetFileFilter() const
{
    return QStringLiteral("Json file (*.js;*.json)|*.js;*.json|Text file (*.txt)|*.txt|All (*.*)|*.*");
}

void TJsonDBViewForm::BindField(TFieldDataLink *link)
{
    TDBViewForm::BindField(link);
    if (link && link->Active())
        edtFileContent->setPlainText(link->IsNull() ? QString() : QString::fromLocal8Bit(link->AsBytes()));
}
