/*
 * Shows the field's raw bytes decoded in the system encoding, with a leading byte order mark
 * converted. They appear in a read-only, unwrapped, monospace editor with JSON highlighting.
 * BoundText caps what is shown, and the notice above says whether the text was cut or its long
 * lines were broken.
 */
#include "ui/fieldeditor/UJsonDBViewForm.h"

#include "data/UFieldDataLink.h"
#include "gui/UJsonHighlighter.h"
#include "ui/fieldeditor/UShownText.h"
#include "ui/fieldeditor/UViewNotice.h"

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
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(13);
    edtFileContent->setFont(font);
    // The highlighter works on the editor's document, so it colours every text set on the editor
    // later.
    new TJsonHighlighter(edtFileContent->document());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_notice = new TViewNotice(this);
    layout->addWidget(m_notice);
    layout->addWidget(edtFileContent);
}

QString TJsonDBViewForm::GetFileFilter() const
{
    return QStringLiteral("Json file (*.js;*.json)|*.js;*.json|Text file (*.txt)|*.txt|All (*.*)|*.*");
}

void TJsonDBViewForm::UnbindField()
{
    edtFileContent->clear(); // a closed editor holds no value
    m_notice->Say(QString());
}

void TJsonDBViewForm::BindField(TFieldDataLink *link)
{
    TDBViewForm::BindField(link);
    if (!link || !link->Active())
        return;
    const TBoundText bound = BoundText(link->AsBytes(), QStringConverter::System,
                                       QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    edtFileContent->setPlainText(bound.text);
    // A cut value reports only the cut, even if lines were also broken. With neither, the notice
    // is cleared so an earlier value's notice does not stay.
    if (bound.cut)
        m_notice->Say(
            QStringLiteral("Too large to show whole: only its first %1 MB is shown. The Hex view shows it whole.")
                .arg(kShownTextChars / (1024 * 1024)));
    else if (bound.broken)
        m_notice->Say(QStringLiteral("Lines over %1 characters are shown broken.").arg(kShownLineChars));
    else
        m_notice->Say(QString());
}
